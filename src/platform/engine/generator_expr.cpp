#include "platform/engine/generator.h"

#include <cstdlib>

#include "platform/engine/errors.h"
#include "platform/engine/functions.h"
#include "platform/engine/server.h"
#include "platform/engine/tokenizer.h"

namespace engine {

namespace {

enum class ValueKind { Unknown, Number, Text };

ValueKind KindOf(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Integer:
    case ExprKind::Float:
      return ValueKind::Number;
    case ExprKind::String:
      return ValueKind::Text;
    case ExprKind::Cast:
      return e.type.IsText() ? ValueKind::Text : e.type.IsNumber() ? ValueKind::Number : ValueKind::Unknown;
    case ExprKind::Unary:
      return e.text == "NOT" ? ValueKind::Unknown : ValueKind::Number;
    case ExprKind::BinaryOp: {
      const std::string& op = e.text;
      if (op == "+") {
        ValueKind a = KindOf(*e.args[0]);
        ValueKind b = KindOf(*e.args[1]);
        if (a == b) return a;
        return ValueKind::Unknown;
      }
      if (op == "-" || op == "*" || op == "/" || op == "%" || op == "&" || op == "|" || op == "^") {
        return ValueKind::Number;
      }
      return ValueKind::Unknown;
    }
    case ExprKind::Function: {
      static constexpr std::string_view kText[] = {"SUBSTRING", "LTRIM", "RTRIM", "UPPER", "LOWER",
                                                   "SPACE", "REPLACE", "LEFT", "RIGHT", "CHAR"};
      static constexpr std::string_view kNumber[] = {"COUNT", "LEN", "DATALENGTH", "CHARINDEX",
                                                     "YEAR", "MONTH", "DAY", "ABS", "ROUND"};
      for (std::string_view name : kText) {
        if (e.text == name) return ValueKind::Text;
      }
      for (std::string_view name : kNumber) {
        if (e.text == name) return ValueKind::Number;
      }
      return ValueKind::Unknown;
    }
    default:
      return ValueKind::Unknown;
  }
}

bool IsAggregateName(std::string_view name) {
  return name == "SUM" || name == "COUNT" || name == "MAX" || name == "MIN" || name == "AVG" ||
         name == "COUNT_BIG";
}

// Whether an aggregate appears in the expression outside of subqueries.
bool HasAggregate(const Expr& e) {
  if (e.kind == ExprKind::Function && IsAggregateName(e.text)) return true;
  for (const ExprPtr& arg : e.args) {
    if (arg && HasAggregate(*arg)) return true;
  }
  return e.elseExpr && HasAggregate(*e.elseExpr);
}

}  // namespace

void Generator::GenComparand(const Expr& expr, const Expr* partner, std::string& out) {
  // A column of known type compares by its own collation (text columns are declared NOCASE),
  // and an explicit collation there would keep SQLite from using an index on it. Only when
  // neither side is such a column does the left side get NOCASE.
  auto typedColumn = [&](const Expr& x) {
    return x.kind == ExprKind::Column && TypeIn(x, scope_).base != BaseType::Unknown;
  };
  bool noCase = expr.kind != ExprKind::Integer && expr.kind != ExprKind::Float && expr.kind != ExprKind::Null &&
                expr.kind != ExprKind::String &&  // literals carry NOCASE already
                !typedColumn(expr) && !(partner && typedColumn(*partner));
  if (!noCase) {
    GenExpr(expr, out);
    return;
  }
  bool simple = expr.kind == ExprKind::Column || expr.kind == ExprKind::Param || expr.kind == ExprKind::String ||
                expr.kind == ExprKind::Function || expr.kind == ExprKind::Subquery;
  if (!simple) out += '(';
  GenExpr(expr, out);
  if (!simple) out += ')';
  out += " COLLATE NOCASE";
}

bool Generator::IsIntRanked(const Expr& expr) {
  if (expr.kind == ExprKind::Integer) return IsIntLiteral(expr.text);
  BaseType base = TypeIn(expr, scope_).base;
  return base == BaseType::Int || base == BaseType::SmallInt || base == BaseType::TinyInt;
}

bool Generator::IsTextTyped(const Expr& expr) {
  ValueKind kind = KindOf(expr);
  if (kind != ValueKind::Unknown) return kind == ValueKind::Text;
  return TypeIn(expr, scope_).IsText();
}

bool Generator::IsIntegerTyped(const Expr& expr) {
  const Expr* n = &expr;
  if (n->kind == ExprKind::Unary && n->text == "-") n = n->args[0].get();
  return n->kind == ExprKind::Integer || TypeIn(*n, scope_).IsInteger();
}

bool Generator::IsTextAgainstInteger(const Expr& text, const Expr& number) {
  return IsTextTyped(text) && IsIntegerTyped(number);
}

void Generator::GenAsInteger(const Expr& expr, bool convert, std::string& out) {
  if (convert) out += "__to_int(";
  GenExpr(expr, out);
  if (convert) out += ')';
}

bool Generator::IsDateTyped(const Expr& expr) {
  if (expr.kind != ExprKind::Column && expr.kind != ExprKind::Function && expr.kind != ExprKind::Cast) return false;
  return TypeIn(expr, scope_).IsDateTime();
}

void Generator::GenDateOperand(const Expr& expr, std::string& out) {
  std::string canonical;
  if (expr.kind == ExprKind::String && CanonicalDateText(expr.text, canonical)) {
    AppendStringLiteral(out, canonical);
  } else if (expr.kind == ExprKind::Param || expr.kind == ExprKind::Variable) {
    out += "__dt(";
    GenExpr(expr, out);
    out += ')';
  } else {
    GenExpr(expr, out);
  }
}

void Generator::GenExpr(const Expr& e, std::string& out) {
  switch (e.kind) {
    case ExprKind::Null:
      out += "NULL";
      return;
    case ExprKind::Integer:
      // Digits beyond 64 bits (numeric(p,0)) go as text, so that they stay exact.
      if (IsBigIntLiteral(e.text)) {
        out += e.text;
      } else {
        AppendStringLiteral(out, e.text);
      }
      return;
    case ExprKind::Float:
      out += e.text;
      return;
    case ExprKind::String:
      // Texts written in a statement compare, group and sort without regard to case, as the
      // text columns do.
      AppendStringLiteral(out, e.text);
      out += " COLLATE NOCASE";
      return;
    case ExprKind::Binary: {
      out += "X'";
      if (e.text.size() % 2) out += '0';
      out += e.text;
      out += '\'';
      return;
    }
    case ExprKind::Param:
      out += '?';
      out += std::to_string(e.paramIndex + 1);
      params_.push_back(e.paramIndex);
      return;
    case ExprKind::Column:
      if (!e.qualifier.empty()) {
        AppendQuoted(out, e.qualifier);
        out += '.';
      }
      AppendQuoted(out, e.text);
      return;
    case ExprKind::Star:
      if (!e.qualifier.empty()) {
        AppendQuoted(out, e.qualifier);
        out += '.';
      }
      out += '*';
      return;
    case ExprKind::Variable: {
      int index = parameterCount_ + e.paramIndex;
      out += '?';
      out += std::to_string(index + 1);
      params_.push_back(index);
      return;
    }
    case ExprKind::SessionValue: {
      if (e.text == "@@DBTS") {
        out += "(SELECT __rv(v) FROM main.\"__rowversion\")";
        return;
      }
      if (e.text == "@@ERROR") {
        out += '0';
        return;
      }
      int k = SessionValueIndex(e.text);
      if (k < 0) throw MakeError(137, "Must declare the scalar variable \"" + e.text + "\".");
      int index = parameterCount_ + variableCount_ + k;
      out += '?';
      out += std::to_string(index + 1);
      params_.push_back(index);
      return;
    }
    case ExprKind::Unary:
      // A blank after the operator: "-" before a negative operand would otherwise read "--",
      // which SQLite takes for a comment that swallows the rest of the statement.
      out += '(';
      out += e.text;
      out += ' ';
      GenExpr(*e.args[0], out);
      out += ')';
      return;
    case ExprKind::BinaryOp: {
      const std::string& op = e.text;
      const Expr& a = *e.args[0];
      const Expr& b = *e.args[1];
      if (op == "+") {
        ValueKind ka = KindOf(a), kb = KindOf(b);
        if (ka == ValueKind::Unknown || kb == ValueKind::Unknown) {
          // Column types from the FROM sources in scope settle most cases at translation time.
          auto kindIn = [&](const Expr& x, ValueKind known) {
            if (known != ValueKind::Unknown) return known;
            SqlType t = TypeIn(x, scope_);
            return t.IsText() ? ValueKind::Text : t.IsNumber() ? ValueKind::Number : ValueKind::Unknown;
          };
          ka = kindIn(a, ka);
          kb = kindIn(b, kb);
        }
        if (ka == ValueKind::Text && kb == ValueKind::Text) {
          out += '(';
          GenExpr(a, out);
          out += " || ";
          GenExpr(b, out);
          out += ')';
        } else if (TypeIn(a, scope_).IsInteger() && TypeIn(b, scope_).IsInteger()) {
          // Beyond the range of the result type (int, else bigint) the sum overflows (8115).
          out += IsIntRanked(a) && IsIntRanked(b) ? "__int(" : "__bigint(";
          GenExpr(a, out);
          out += " + ";
          GenExpr(b, out);
          out += ')';
        } else {
          out += "__plus(";
          GenExpr(a, out);
          out += ", ";
          GenExpr(b, out);
          out += ')';
        }
        return;
      }
      if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
        // Dates are stored in one text form: a date written another way is brought to it.
        bool aDate = IsDateTyped(a), bDate = IsDateTyped(b);
        // A text meeting an integer converts to it (int ranks above varchar), raising 245 when
        // it is not a number. Only the text side is wrapped, so an integer column keeps its index.
        if (!aDate && !bDate) {
          bool aText = IsTextAgainstInteger(a, b), bText = !aText && IsTextAgainstInteger(b, a);
          if (aText || bText) {
            out += aText ? "(__to_int(" : "(";
            GenExpr(a, out);
            out += aText ? ") " : " ";
            out += op;
            out += bText ? " __to_int(" : " ";
            GenExpr(b, out);
            out += bText ? "))" : ")";
            return;
          }
        }
        out += '(';
        if (bDate && !aDate) {
          GenDateOperand(a, out);
        } else {
          GenComparand(a, &b, out);
        }
        out += ' ';
        out += op;
        out += ' ';
        if (aDate && !bDate) {
          GenDateOperand(b, out);
        } else {
          GenExpr(b, out);
        }
        out += ')';
        return;
      }
      if (op == "-" || op == "*" || op == "/" || op == "%") {
        // Integers need no decimal care: SQLite's own - and * serve them. Division keeps the
        // function for its divide-by-zero error unless the divisor is a non-zero literal.
        auto integral = [&](const Expr& x) { return TypeIn(x, scope_).IsInteger(); };
        bool plain = (op == "-" || op == "*") ? integral(a) && integral(b)
                                              : integral(a) && b.kind == ExprKind::Integer &&
                                                    std::strtoll(b.text.c_str(), nullptr, 10) != 0;
        if (!plain) {
          out += op == "-" ? "__minus(" : op == "*" ? "__mul(" : op == "/" ? "__div(" : "__mod(";
          GenExpr(a, out);
          out += ", ";
          GenExpr(b, out);
          out += ')';
          return;
        }
        if (op == "-" || op == "*") {
          // A result beyond the range of the result type (int, else bigint) overflows (8115).
          out += IsIntRanked(a) && IsIntRanked(b) ? "__int(" : "__bigint(";
          GenExpr(a, out);
          out += ' ';
          out += op;
          out += ' ';
          GenExpr(b, out);
          out += ')';
          return;
        }
      }
      if (op == "^") {
        out += "((";
        GenExpr(a, out);
        out += " | ";
        GenExpr(b, out);
        out += ") - (";
        GenExpr(a, out);
        out += " & ";
        GenExpr(b, out);
        out += "))";
        return;
      }
      out += '(';
      GenExpr(a, out);
      out += ' ';
      out += op;
      out += ' ';
      GenExpr(b, out);
      out += ')';
      return;
    }
    case ExprKind::Function:
      GenFunction(e, out);
      return;
    case ExprKind::Case: {
      out += "CASE";
      size_t i = 1;
      // CASE x WHEN v compares x with v: texts meeting integers convert as in a comparison.
      bool subjectToInt = false, integers = false;
      if (e.args[0]) {
        if (!IsDateTyped(*e.args[0])) {
          for (size_t k = 1; k + 1 < e.args.size() && !subjectToInt; k += 2) {
            subjectToInt = IsTextAgainstInteger(*e.args[0], *e.args[k]);
          }
          integers = subjectToInt || IsIntegerTyped(*e.args[0]);
        }
        out += ' ';
        if (subjectToInt) {
          GenAsInteger(*e.args[0], true, out);
        } else {
          GenComparand(*e.args[0], e.args.size() > 1 ? e.args[1].get() : nullptr, out);
        }
      }
      for (; i + 1 < e.args.size(); i += 2) {
        out += " WHEN ";
        GenAsInteger(*e.args[i], integers && IsTextTyped(*e.args[i]), out);
        out += " THEN ";
        GenExpr(*e.args[i + 1], out);
      }
      if (e.elseExpr) {
        out += " ELSE ";
        GenExpr(*e.elseExpr, out);
      }
      out += " END";
      return;
    }
    case ExprKind::Cast:
      GenCast(*e.args[0], e.type, out);
      return;
    case ExprKind::Subquery:
      GenScalarSubquery(*e.query, out);
      return;
    case ExprKind::Exists:
      out += e.negated ? "(NOT EXISTS (" : "(EXISTS (";
      GenQuery(*e.query, out);
      out += "))";
      return;
    case ExprKind::In:
    case ExprKind::Between: {
      // As in a comparison, texts meeting integers convert to them: the subject when a list
      // item or bound is an integer, and text items or bounds when the subject is an integer.
      const Expr& subject = *e.args[0];
      bool dates = IsDateTyped(subject);
      bool subjectToInt = false, integers = false;
      if (!dates && !e.query) {
        for (size_t i = 1; i < e.args.size() && !subjectToInt; ++i) {
          subjectToInt = IsTextAgainstInteger(subject, *e.args[i]);
        }
        integers = subjectToInt || IsIntegerTyped(subject);
      }
      out += '(';
      if (subjectToInt) {
        GenAsInteger(subject, true, out);
      } else {
        GenComparand(subject, nullptr, out);
      }
      if (e.kind == ExprKind::In) {
        out += e.negated ? " NOT IN (" : " IN (";
      } else {
        out += e.negated ? " NOT BETWEEN " : " BETWEEN ";
      }
      if (e.query) {
        GenQuery(*e.query, out);
      } else {
        for (size_t i = 1; i < e.args.size(); ++i) {
          if (i > 1) out += e.kind == ExprKind::In ? ", " : " AND ";
          if (dates) {
            GenDateOperand(*e.args[i], out);
          } else {
            GenAsInteger(*e.args[i], integers && IsTextTyped(*e.args[i]), out);
          }
        }
      }
      out += e.kind == ExprKind::In ? "))" : ")";
      return;
    }
    case ExprKind::Like:
      if (e.args[1]->kind == ExprKind::String && e.args[1]->text.find('[') != std::string::npos) {
        out += e.negated ? "(NOT __like(" : "(__like(";
        for (size_t i = 0; i < e.args.size(); ++i) {
          if (i) out += ", ";
          GenExpr(*e.args[i], out);
        }
        out += "))";
        return;
      }
      out += '(';
      GenExpr(*e.args[0], out);
      out += e.negated ? " NOT LIKE " : " LIKE ";
      GenExpr(*e.args[1], out);
      if (e.args.size() > 2) {
        out += " ESCAPE ";
        GenExpr(*e.args[2], out);
      }
      out += ')';
      return;
    case ExprKind::IsNull:
      out += '(';
      GenExpr(*e.args[0], out);
      out += e.negated ? " IS NOT NULL)" : " IS NULL)";
      return;
  }
}

void Generator::GenScalarSubquery(const Query& query, std::string& out) {
  const SelectCore& first = query.First();
  bool singleRow = query.core && first.items.size() == 1 && first.groupBy.empty() &&
                   first.items[0].expr->kind != ExprKind::Star && HasAggregate(*first.items[0].expr);
  bool topOne = query.core && first.top && first.top->kind == ExprKind::Integer && first.top->text == "1";
  if (singleRow || topOne) {
    out += '(';
    GenQuery(query, out);
    out += ')';
    return;
  }
  const SelectCore* saved = aliasCore_;
  aliasCore_ = &first;
  out += "(SELECT __single(\"__v\") FROM (";
  GenQuery(query, out);
  out += "))";
  aliasCore_ = saved;
}

void Generator::GenCast(const Expr& inner, const SqlType& type, std::string& out) {
  if (type.IsInteger()) {
    if (type.base == BaseType::Bit) {
      out += "(CASE WHEN ";
      GenExpr(inner, out);
      out += " IS NULL THEN NULL WHEN ";
      GenExpr(inner, out);
      out += " <> 0 THEN 1 ELSE 0 END)";
      return;
    }
    out += "__to_int(";
    GenExpr(inner, out);
    out += ')';
    return;
  }
  if (type.IsExactNumeric()) {
    out += "__dec(";
    GenExpr(inner, out);
    out += ", ";
    out += std::to_string(type.scale);
    out += ", ";
    out += std::to_string(type.precision);
    out += ')';
    return;
  }
  if (type.base == BaseType::Float || type.base == BaseType::Real) {
    out += "CAST(";
    GenExpr(inner, out);
    out += " AS REAL)";
    return;
  }
  if (type.IsDateTime()) {
    out += "__dt(";
    GenExpr(inner, out);
    out += ')';
    return;
  }
  if (type.IsText()) {
    int32_t length = type.length;
    bool unlimited = length < 0 || type.base == BaseType::Text || type.base == BaseType::NText;
    out += '(';
    if (!unlimited) {
      if (length == 0) length = 30;
      out += "substr(";
    }
    out += "CAST(";
    GenExpr(inner, out);
    out += " AS TEXT)";
    if (!unlimited) {
      out += ", 1, ";
      out += std::to_string(length);
      out += ')';
    }
    out += " COLLATE NOCASE)";
    return;
  }
  if (type.IsBinary()) {
    out += "__to_binary(";
    GenExpr(inner, out);
    out += ", ";
    out += std::to_string(type.base == BaseType::RowVersion ? 8 : type.length);
    out += ')';
    return;
  }
  GenExpr(inner, out);
}

void Generator::GenFunction(const Expr& e, std::string& out) {
  // Texts made by functions compare, group and sort without regard to case, as literals and
  // text columns do.
  static constexpr std::string_view kTextFunctions[] = {"SUBSTRING", "LEFT", "RIGHT", "LTRIM", "RTRIM",
                                                        "REPLACE", "SPACE", "REPLICATE"};
  for (std::string_view textFunction : kTextFunctions) {
    if (e.text == textFunction) {
      out += '(';
      GenFunctionCall(e, out);
      out += " COLLATE NOCASE)";
      return;
    }
  }
  GenFunctionCall(e, out);
}

void Generator::GenFunctionCall(const Expr& e, std::string& out) {
  const std::string& name = e.text;
  auto args = [&](size_t from = 0) {
    for (size_t i = from; i < e.args.size(); ++i) {
      if (i > from) out += ", ";
      GenExpr(*e.args[i], out);
    }
  };
  auto need = [&](size_t min, size_t max) {
    if (e.args.size() < min || e.args.size() > max) {
      throw MakeError(174, "The " + ToLowerAscii(name) + " function requires " + std::to_string(min) +
                               " argument(s).");
    }
  };
  auto simple = [&](const char* sqliteName) {
    out += sqliteName;
    out += '(';
    if (e.distinct) out += "DISTINCT ";
    args();
    out += ')';
  };
  if (name == "COUNT" || name == "COUNT_BIG") {
    if (e.star) {
      out += "count(*)";
    } else {
      need(1, 1);
      simple("count");
    }
    return;
  }
  // Functions that map one to one onto a SQLite function taking the same arguments.
  struct DirectFunction {
    std::string_view name;
    size_t minArgs;
    size_t maxArgs;
    const char* sqliteName;
  };
  static constexpr DirectFunction kDirect[] = {
      {"SUM", 1, 1, "__dsum"},
      {"MAX", 1, 1, "max"},
      {"MIN", 1, 1, "min"},
      {"AVG", 1, 1, "avg"},
      {"ISNULL", 2, 2, "ifnull"},
      {"NULLIF", 2, 2, "nullif"},
      {"SUBSTRING", 3, 3, "substr"},
      {"UPPER", 1, 1, "upper"},
      {"LOWER", 1, 1, "lower"},
      {"REPLACE", 3, 3, "replace"},
      {"ABS", 1, 1, "abs"},
      {"SIGN", 1, 1, "sign"},
      {"FLOOR", 1, 1, "floor"},
      {"CEILING", 1, 1, "ceil"},
  };
  for (const DirectFunction& f : kDirect) {
    if (name == f.name) {
      need(f.minArgs, f.maxArgs);
      simple(f.sqliteName);
      return;
    }
  }
  if (name == "COALESCE") {
    if (e.args.size() == 1) {
      GenExpr(*e.args[0], out);
      return;
    }
    simple("coalesce");
    return;
  }
  if (name == "LEN") {
    need(1, 1);
    out += "length(rtrim(";
    GenExpr(*e.args[0], out);
    out += ", ' '))";
    return;
  }
  if (name == "DATALENGTH") {
    need(1, 1);
    out += "length(CAST(";
    GenExpr(*e.args[0], out);
    out += " AS BLOB))";
    return;
  }
  if (name == "LEFT") {
    need(2, 2);
    out += "substr(";
    GenExpr(*e.args[0], out);
    out += ", 1, ";
    GenExpr(*e.args[1], out);
    out += ')';
    return;
  }
  if (name == "RIGHT") {
    need(2, 2);
    out += "(CASE WHEN ";
    GenExpr(*e.args[1], out);
    out += " <= 0 THEN '' ELSE substr(";
    GenExpr(*e.args[0], out);
    out += ", -(";
    GenExpr(*e.args[1], out);
    out += ")) END)";
    return;
  }
  if (name == "LTRIM") {
    need(1, 1);
    out += "ltrim(";
    args();
    out += ", ' ')";
    return;
  }
  if (name == "RTRIM") {
    need(1, 1);
    out += "rtrim(";
    args();
    out += ", ' ')";
    return;
  }
  if (name == "SPACE") {
    need(1, 1);
    out += "printf('%*s', ";
    GenExpr(*e.args[0], out);
    out += ", '')";
    return;
  }
  if (name == "REPLICATE") {
    need(2, 2);
    out += "replace(printf('%*s', ";
    GenExpr(*e.args[1], out);
    out += ", ''), ' ', ";
    GenExpr(*e.args[0], out);
    out += ')';
    return;
  }
  if (name == "CHARINDEX") {
    need(2, 3);
    if (e.args.size() == 2) {
      out += "instr(lower(";
      GenExpr(*e.args[1], out);
      out += "), lower(";
      GenExpr(*e.args[0], out);
      out += "))";
      return;
    }
    // With a start position the search begins there (positions below 1 count as 1); the
    // result is still a position in the whole text, 0 when not found.
    std::string text, find, start;
    GenExpr(*e.args[1], text);
    GenExpr(*e.args[0], find);
    GenExpr(*e.args[2], start);
    const std::string from = "max(" + start + ", 1)";
    const std::string hit = "instr(lower(substr(" + text + ", " + from + ")), lower(" + find + "))";
    out += "(CASE WHEN " + hit + " > 0 THEN " + hit + " + " + from + " - 1 ELSE 0 END)";
    return;
  }
  if (name == "GETDATE" || name == "CURRENT_TIMESTAMP") {
    need(0, 0);
    out += "__getdate()";
    return;
  }
  if (name == "YEAR" || name == "MONTH" || name == "DAY") {
    need(1, 1);
    out += "CAST(substr(__dt(";
    GenExpr(*e.args[0], out);
    out += name == "YEAR" ? "), 1, 4)" : name == "MONTH" ? "), 6, 2)" : "), 9, 2)";
    out += " AS INTEGER)";
    return;
  }
  if (name == "ROUND") {
    need(2, 3);
    out += "__dec(";
    GenExpr(*e.args[0], out);
    out += ", ";
    GenExpr(*e.args[1], out);
    out += ')';
    return;
  }
  if (name == "NEWID") {
    need(0, 0);
    out += "__newid()";
    return;
  }
  if (name == "OBJECT_ID") {
    need(1, 2);
    const Expr& arg = *e.args[0];
    if (arg.kind == ExprKind::String) {
      std::string objectName = arg.text;
      size_t dot = objectName.rfind('.');
      if (dot != std::string::npos) objectName = objectName.substr(dot + 1);
      if (objectName.size() > 2 && objectName.front() == '[' && objectName.back() == ']') {
        objectName = objectName.substr(1, objectName.size() - 2);
      }
      if (IsTempName(objectName)) {
        out += "(SELECT rowid + 1000000000 FROM temp.sqlite_schema WHERE type = 'table' AND name = ";
        AppendStringLiteral(out, PhysicalName(objectName));
        out += " COLLATE NOCASE)";
      } else {
        out += "(SELECT id FROM sysobjects WHERE name = ";
        AppendStringLiteral(out, objectName);
        out += " COLLATE NOCASE)";
      }
      return;
    }
    out += "(SELECT id FROM sysobjects WHERE name = ";
    GenExpr(arg, out);
    out += " COLLATE NOCASE)";
    return;
  }
  if (name == "DB_ID") {
    need(1, 1);
    out += "(SELECT database_id FROM " + DatabasesRowSource(false) + " WHERE name COLLATE BINARY = ";
    GenExpr(*e.args[0], out);
    out += ')';
    return;
  }
  if (name == "OBJECTPROPERTY") {
    need(2, 2);
    const Expr& property = *e.args[1];
    std::string xtype;
    if (property.kind == ExprKind::String) {
      if (EqualsIgnoreCase(property.text, "ISTABLE") || EqualsIgnoreCase(property.text, "ISUSERTABLE")) xtype = "U";
      if (EqualsIgnoreCase(property.text, "ISVIEW")) xtype = "V";
      if (EqualsIgnoreCase(property.text, "ISPROCEDURE")) xtype = "P";
    }
    if (xtype.empty()) {
      out += "NULL";
      return;
    }
    out += "(SELECT CASE WHEN i IS NULL THEN NULL WHEN i >= 1000000000 THEN ";
    out += xtype == "U" ? "1" : "0";
    out += " ELSE (SELECT CASE WHEN xtype = '" + xtype + "' THEN 1 ELSE 0 END FROM sysobjects WHERE id = i) END FROM (SELECT ";
    GenExpr(*e.args[0], out);
    out += " AS i))";
    return;
  }
  throw MakeError(195, "'" + name + "' is not a recognized built-in function name.");
}

}  // namespace engine
