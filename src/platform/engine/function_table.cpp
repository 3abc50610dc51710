/*
 * Maps T-SQL built-in function calls onto SQLite SQL text. kFunctions holds, for each name, its
 * argument range, kind, type, flags, and either an SQLite function or form template or an emitter;
 * FindBuiltinFunction looks a name up there. FunctionCall's methods write argument SQL through the
 * generator into call.out, and a datepart first argument is written as a string literal instead of
 * an expression. The emitters here handle functions whose output depends on argument count,
 * literal values or types, and PowerResultType gives POWER's result type from its first argument.
 */
#include "platform/engine/function_table.h"

#include "platform/engine/errors.h"
#include "platform/engine/functions.h"
#include "platform/engine/generator.h"
#include "platform/engine/server.h"
#include "platform/engine/tokenizer.h"

namespace engine {

namespace {

// Emitters of the functions whose SQLite form depends on more than the text of their arguments.

void EmitCount(FunctionCall& call) {
  // The star flag marks COUNT(*), which needs no arguments written.
  if (call.expr.star) {
    call.out += "count(*)";
    return;
  }
  call.out += "count(";
  if (call.expr.distinct) call.out += "DISTINCT ";
  call.Args();
  call.out += ')';
}

void EmitCoalesce(FunctionCall& call) {
  // A single argument is written alone, because SQLite's coalesce needs at least two arguments.
  if (call.expr.args.size() == 1) {
    call.Arg(0);
    return;
  }
  call.out += "coalesce(";
  if (call.expr.distinct) call.out += "DISTINCT ";
  call.Args();
  call.out += ')';
}

void EmitCharIndex(FunctionCall& call) {
  if (call.expr.args.size() == 2) {
    // Arguments are swapped because CHARINDEX takes (find, text) while instr takes (text, find).
    // Both sides are lowered so the search ignores case; CHARINDEX('b', 'ABC') becomes
    // instr(lower('ABC'), lower('b')), which is 2.
    call.out += "instr(lower(";
    call.Arg(1);
    call.out += "), lower(";
    call.Arg(0);
    call.out += "))";
    return;
  }
  // With a start position the search begins there (positions below 1 count as 1); the
  // result is still a position in the whole text, 0 when not found.
  std::string text = call.ArgText(1), find = call.ArgText(0), start = call.ArgText(2);
  const std::string from = "max(" + start + ", 1)";
  const std::string hit = "instr(lower(substr(" + text + ", " + from + ")), lower(" + find + "))";
  // Example: text 'abcabc', find 'c', start 4 gives from 4 and substr 'abc', so hit is 3 and the
  // result is 3 + 4 - 1 = 6. The SQL of text, find and start is written more than once in the
  // output.
  call.out += "(CASE WHEN " + hit + " > 0 THEN " + hit + " + " + from + " - 1 ELSE 0 END)";
}

void EmitObjectId(FunctionCall& call) {
  const Expr& arg = *call.expr.args[0];
  std::string& out = call.out;
  // A literal name is resolved while translating. Only the part after the last dot is kept and one
  // pair of brackets is removed, so 'dbo.[t]' looks up t.
  if (arg.kind == ExprKind::String) {
    std::string objectName = arg.text;
    size_t dot = objectName.rfind('.');
    if (dot != std::string::npos) objectName = objectName.substr(dot + 1);
    if (objectName.size() > 2 && objectName.front() == '[' && objectName.back() == ']') {
      objectName = objectName.substr(1, objectName.size() - 2);
    }
    // Temporary tables get their rowid plus 1000000000 from temp.sqlite_schema, under their
    // physical name. EmitObjectProperty treats ids at or above that boundary as temporary tables.
    if (Generator::IsTempName(objectName)) {
      out += "(SELECT rowid + 1000000000 FROM temp.sqlite_schema WHERE type = 'table' AND name = ";
      AppendStringLiteral(out, call.generator.PhysicalName(objectName));
      out += " COLLATE NOCASE)";
    } else {
      out += "(SELECT id FROM sysobjects WHERE name = ";
      AppendStringLiteral(out, objectName);
      out += " COLLATE NOCASE)";
    }
    return;
  }
  // A non-literal argument is compared at run time against sysobjects only, with no temporary-name
  // handling.
  out += "(SELECT id FROM sysobjects WHERE name = ";
  call.Arg(0);
  out += " COLLATE NOCASE)";
}

void EmitDbId(FunctionCall& call) {
  // COLLATE BINARY makes the database name match case-sensitively.
  call.out += "(SELECT database_id FROM " + DatabasesRowSource(false) + " WHERE name COLLATE BINARY = ";
  call.Arg(0);
  call.out += ')';
}

void EmitObjectProperty(FunctionCall& call) {
  const Expr& property = *call.expr.args[1];
  std::string& out = call.out;
  std::string xtype;
  if (property.kind == ExprKind::String) {
    // Only these property names are known; any other name, or a property that is not a string
    // literal, leaves xtype empty and gives NULL.
    if (EqualsNoCase(property.text, "ISTABLE") || EqualsNoCase(property.text, "ISUSERTABLE")) xtype = "U";
    if (EqualsNoCase(property.text, "ISVIEW")) xtype = "V";
    if (EqualsNoCase(property.text, "ISPROCEDURE")) xtype = "P";
  }
  if (xtype.empty()) {
    out += "NULL";
    return;
  }
  // The argument becomes column i of a one-row subquery, so its SQL is written once. A Null id
  // gives NULL, and an id at or above 1000000000 gives 1 only for table properties. Any other id
  // is checked against its sysobjects xtype.
  out += "(SELECT CASE WHEN i IS NULL THEN NULL WHEN i >= 1000000000 THEN ";
  out += xtype == "U" ? "1" : "0";
  out += " ELSE (SELECT CASE WHEN xtype = '" + xtype + "' THEN 1 ELSE 0 END FROM sysobjects WHERE id = i) END FROM (SELECT ";
  call.Arg(0);
  out += " AS i))";
}

// POWER passes the result type of its first argument to __power.
void EmitPower(FunctionCall& call) {
  // The last argument to __power is kPowerInt, kPowerBigInt or kPowerFloat, or, for money and
  // decimal results, the result scale; for example decimal(10,2) passes 2 and money passes 4.
  SqlType result = PowerResultType(call.ArgType(0));
  int kind = result.base == BaseType::Int      ? kPowerInt
             : result.base == BaseType::BigInt ? kPowerBigInt
             : result.base == BaseType::Float  ? kPowerFloat
                                               : result.scale;
  call.out += "__power(";
  call.Args();
  call.out += ", " + std::to_string(kind) + ")";
}

// DB_NAME() is the catalog of the connection; DB_NAME(id) looks the id up as DB_ID does.
void EmitDbName(FunctionCall& call) {
  // With no arguments, __db_name() is written; otherwise the id is looked up in
  // DatabasesRowSource.
  if (call.expr.args.empty()) {
    call.out += "__db_name()";
    return;
  }
  call.out += "(SELECT name FROM " + DatabasesRowSource(false) + " WHERE database_id = ";
  call.Arg(0);
  call.out += ')';
}

using K = ValueKind;
using T = FunctionType;
constexpr bool kNoCase = true;
constexpr bool kAggregate = true;
// kDatepart is an extra trailing field set on DATEADD, DATEDIFF, DATEPART and DATENAME, which
// makes Arg write their first argument as a datepart name literal.
constexpr bool kDatepart = true;

// name, arguments min..max, kind, type, noCase, aggregate, star, SQLite function or form, emitter
constexpr BuiltinFunction kFunctions[] = {
    // Aggregates.
    {"COUNT", 1, 1, K::Number, T::Int, false, kAggregate, true, nullptr, EmitCount},
    {"COUNT_BIG", 1, 1, K::Unknown, T::Unknown, false, kAggregate, true, nullptr, EmitCount},
    {"SUM", 1, 1, K::Unknown, T::Sum, false, kAggregate, false, "__dsum", nullptr},
    {"AVG", 1, 1, K::Unknown, T::Sum, false, kAggregate, false, "avg", nullptr},
    {"MAX", 1, 1, K::Unknown, T::Argument, false, kAggregate, false, "max", nullptr},
    {"MIN", 1, 1, K::Unknown, T::Argument, false, kAggregate, false, "min", nullptr},
    // Nulls.
    {"ISNULL", 2, 2, K::Unknown, T::IsNull, false, false, false, "ifnull", nullptr},
    {"NULLIF", 2, 2, K::Unknown, T::Unknown, false, false, false, "nullif", nullptr},
    {"COALESCE", 0, kAnyArgs, K::Unknown, T::Coalesce, false, false, false, nullptr, EmitCoalesce},
    // Texts.
    {"SUBSTRING", 3, 3, K::Text, T::Text, kNoCase, false, false, "substr", nullptr},
    {"LEFT", 2, 2, K::Text, T::Text, kNoCase, false, false, "substr({0}, 1, {1})", nullptr},
    {"RIGHT", 2, 2, K::Text, T::Text, kNoCase, false, false,
      "(CASE WHEN {1} <= 0 THEN '' ELSE substr({0}, -({1})) END)", nullptr},
    {"LTRIM", 1, 1, K::Text, T::Text, kNoCase, false, false, "ltrim({0}, ' ')", nullptr},
    {"RTRIM", 1, 1, K::Text, T::Text, kNoCase, false, false, "rtrim({0}, ' ')", nullptr},
    {"UPPER", 1, 1, K::Text, T::Text, false, false, false, "upper", nullptr},
    {"LOWER", 1, 1, K::Text, T::Text, false, false, false, "lower", nullptr},
    {"REPLACE", 3, 3, K::Text, T::Text, kNoCase, false, false, "replace", nullptr},
    {"SPACE", 1, 1, K::Text, T::Text, kNoCase, false, false, "printf('%*s', {0}, '')", nullptr},
    {"REPLICATE", 2, 2, K::Unknown, T::Unknown, kNoCase, false, false,
      "replace(printf('%*s', {1}, ''), ' ', {0})", nullptr},
    {"LEN", 1, 1, K::Number, T::Int, false, false, false, "length(rtrim({0}, ' '))", nullptr},
    {"DATALENGTH", 1, 1, K::Number, T::Int, false, false, false,
      "length(CAST({0} AS BLOB))", nullptr},
    {"CHARINDEX", 2, 3, K::Number, T::Int, false, false, false, nullptr, EmitCharIndex},
    {"PATINDEX", 2, 2, K::Number, T::Int, false, false, false, "__patindex", nullptr},
    {"CHAR", 1, 1, K::Text, T::Text, kNoCase, false, false, "__char", nullptr},
    {"NCHAR", 1, 1, K::Text, T::Text, kNoCase, false, false, "__nchar", nullptr},
    {"ASCII", 1, 1, K::Number, T::Int, false, false, false, "__ascii", nullptr},
    {"UNICODE", 1, 1, K::Number, T::Int, false, false, false, "__unicode", nullptr},
    {"REVERSE", 1, 1, K::Text, T::Text, kNoCase, false, false, "__reverse", nullptr},
    {"STUFF", 4, 4, K::Text, T::Text, kNoCase, false, false, "__stuff", nullptr},
    {"STR", 1, 3, K::Text, T::Text, kNoCase, false, false, "__str", nullptr},
    // Numbers.
    {"ABS", 1, 1, K::Number, T::Argument, false, false, false, "abs", nullptr},
    {"SIGN", 1, 1, K::Unknown, T::Unknown, false, false, false, "sign", nullptr},
    {"FLOOR", 1, 1, K::Unknown, T::Argument, false, false, false, "floor", nullptr},
    {"CEILING", 1, 1, K::Unknown, T::Argument, false, false, false, "ceil", nullptr},
    {"ROUND", 2, 3, K::Number, T::Argument, false, false, false, "__dec({0}, {1})", nullptr},
    {"POWER", 2, 2, K::Number, T::Power, false, false, false, nullptr, EmitPower},
    {"SQRT", 1, 1, K::Number, T::Float, false, false, false, "__sqrt", nullptr},
    {"SQUARE", 1, 1, K::Number, T::Float, false, false, false, "__square", nullptr},
    {"EXP", 1, 1, K::Number, T::Float, false, false, false, "__exp", nullptr},
    {"LOG", 1, 2, K::Number, T::Float, false, false, false, "__log", nullptr},
    {"LOG10", 1, 1, K::Number, T::Float, false, false, false, "__log10", nullptr},
    {"PI", 0, 0, K::Number, T::Float, false, false, false, "(3.141592653589793)", nullptr},
    {"ISNUMERIC", 1, 1, K::Number, T::Int, false, false, false, "__isnumeric", nullptr},
    // Dates.
    {"GETDATE", 0, 0, K::Unknown, T::DateTime, false, false, false, "__getdate()", nullptr},
    {"CURRENT_TIMESTAMP", 0, 0, K::Unknown, T::Unknown, false, false, false, "__getdate()", nullptr},
    {"YEAR", 1, 1, K::Number, T::Int, false, false, false,
      "CAST(substr(__dt({0}), 1, 4) AS INTEGER)", nullptr},
    {"MONTH", 1, 1, K::Number, T::Int, false, false, false,
      "CAST(substr(__dt({0}), 6, 2) AS INTEGER)", nullptr},
    {"DAY", 1, 1, K::Number, T::Int, false, false, false,
      "CAST(substr(__dt({0}), 9, 2) AS INTEGER)", nullptr},
    {"DATEADD", 3, 3, K::Unknown, T::DateOf, false, false, false, "__dateadd", nullptr, kDatepart},
    {"DATEDIFF", 3, 3, K::Number, T::Int, false, false, false, "__datediff", nullptr, kDatepart},
    {"DATEPART", 2, 2, K::Number, T::Int, false, false, false, "__datepart", nullptr, kDatepart},
    {"DATENAME", 2, 2, K::Text, T::Text, kNoCase, false, false, "__datename", nullptr, kDatepart},
    {"ISDATE", 1, 1, K::Number, T::Int, false, false, false, "__isdate", nullptr},
    // Other.
    {"NEWID", 0, 0, K::Unknown, T::Unknown, false, false, false, "__newid()", nullptr},
    {"OBJECT_ID", 1, 2, K::Unknown, T::Unknown, false, false, false, nullptr, EmitObjectId},
    {"DB_ID", 1, 1, K::Unknown, T::Unknown, false, false, false, nullptr, EmitDbId},
    {"OBJECTPROPERTY", 2, 2, K::Unknown, T::Unknown, false, false, false, nullptr, EmitObjectProperty},
    {"DB_NAME", 0, 1, K::Text, T::Text, kNoCase, false, false, nullptr, EmitDbName},
    {"SUSER_SNAME", 0, 0, K::Text, T::Text, kNoCase, false, false, "__suser_sname()", nullptr},
    {"HOST_NAME", 0, 0, K::Text, T::Text, kNoCase, false, false, "__host_name()", nullptr},
};

}  // namespace

void FunctionCall::Arg(size_t i) {
  // For datepart functions, argument 0 is a keyword, not an expression: its text goes through
  // DatepartName and is written as a string literal.
  if (i == 0 && function.datepart) {
    AppendStringLiteral(out, std::string(DatepartName(expr.args[0]->text)));
    return;
  }
  generator.GenExpr(*expr.args[i], out);
}

void FunctionCall::Args(size_t from) {
  // Writes arguments from `from` on, separated by ", "; nothing is written when from is at or past
  // the argument count.
  for (size_t i = from; i < expr.args.size(); ++i) {
    if (i > from) out += ", ";
    Arg(i);
  }
}

void FunctionCall::Form(std::string_view form) {
  for (size_t i = 0; i < form.size(); ++i) {
    // Only single-digit placeholders "{0}" to "{9}" are expanded, and any other character is
    // copied. Example: LEFT(s, 3) with "substr({0}, 1, {1})" writes substr(<s>, 1, 3).
    if (form[i] == '{' && i + 2 < form.size() && form[i + 2] == '}') {
      Arg(static_cast<size_t>(form[i + 1] - '0'));
      i += 2;
    } else {
      out += form[i];
    }
  }
}

std::string FunctionCall::ArgText(size_t i) {
  std::string text;
  // Generates into a separate string so an emitter can place the same argument SQL several times,
  // as EmitCharIndex does. It calls GenExpr directly, so the datepart handling in Arg does not
  // apply here.
  generator.GenExpr(*expr.args[i], text);
  return text;
}

// The type is taken in the generator's current scope, so column references resolve as they do in
// the surrounding query.
SqlType FunctionCall::ArgType(size_t i) { return generator.TypeIn(*expr.args[i], generator.scope_); }

const BuiltinFunction* FindBuiltinFunction(std::string_view name) {
  // Linear scan with an exact, case-sensitive comparison against the names as the table spells
  // them; nullptr when no entry matches.
  for (const BuiltinFunction& f : kFunctions) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

SqlType PowerResultType(const SqlType& first) {
  SqlType result;
  // Examples: smallint gives int, and smallmoney gives money with scale 4. decimal(10,2) keeps
  // scale 2 but gets precision 38, and any type not listed gives float.
  switch (first.base) {
    case BaseType::TinyInt:
    case BaseType::SmallInt:
    case BaseType::Int:
      result.base = BaseType::Int;
      return result;
    case BaseType::BigInt:
      result.base = BaseType::BigInt;
      return result;
    case BaseType::Money:
    case BaseType::SmallMoney:
      result.base = BaseType::Money;
      result.scale = 4;
      return result;
    case BaseType::Decimal:
      result = first;
      result.precision = 38;
      return result;
    default:
      result.base = BaseType::Float;
      return result;
  }
}

}  // namespace engine
