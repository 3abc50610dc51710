// Calls of built-in functions (see function_table.h) and CAST/CONVERT.
#include <cstring>

#include "platform/engine/errors.h"
#include "platform/engine/function_table.h"
#include "platform/engine/functions.h"
#include "platform/engine/generator.h"
#include "platform/engine/tokenizer.h"

namespace engine {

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
    out += ", " + std::to_string(static_cast<int>(WidthOf(type))) + ")";
    return;
  }
  if (type.IsExactNumeric()) {
    GenRounded(inner, type, out);
    return;
  }
  if (type.base == BaseType::Float || type.base == BaseType::Real) {
    out += "__to_float(";
    GenExpr(inner, out);
    out += ')';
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

void Generator::GenRounded(const Expr& expr, const SqlType& type, std::string& out) {
  out += "__dec(";
  GenExpr(expr, out);
  out += ", ";
  out += std::to_string(type.scale);
  out += ", ";
  out += std::to_string(type.precision);
  // Money reads text with a currency symbol and thousands commas.
  if (type.base == BaseType::Money || type.base == BaseType::SmallMoney) out += ", 1";
  out += ')';
}

void Generator::GenFunction(const Expr& e, std::string& out) {
  const BuiltinFunction* f = FindBuiltinFunction(e.text);
  if (!f) throw MakeError(195, "'" + e.text + "' is not a recognized built-in function name.");
  if (!(e.star && f->star) && (e.args.size() < f->minArgs || e.args.size() > f->maxArgs)) {
    throw MakeError(174, "The " + ToLowerAscii(e.text) + " function requires " + std::to_string(f->minArgs) +
                             " argument(s).");
  }
  if (f->datepart) {
    const Expr& part = *e.args[0];
    const std::string function = ToLowerAscii(e.text);
    if (part.kind != ExprKind::Column || !part.qualifier.empty()) {
      throw MakeError(1023, "Invalid parameter 1 specified for " + function + ".");
    }
    if (DatepartName(part.text).empty()) {
      throw MakeError(155, "'" + part.text + "' is not a recognized " + function + " option.");
    }
  }
  // Texts made by functions compare, group and sort without regard to case, as literals and
  // text columns do.
  if (f->noCase) out += '(';
  FunctionCall call{e, out, *this, *f};
  if (!f->sqlite) {
    f->emit(call);
  } else if (std::strchr(f->sqlite, '(')) {
    call.Form(f->sqlite);
  } else {
    out += f->sqlite;
    out += '(';
    if (e.distinct) out += "DISTINCT ";
    call.Args();
    out += ')';
  }
  if (f->noCase) out += " COLLATE NOCASE)";
}

}  // namespace engine
