#include "platform/engine/session_impl.h"

#include <sqlite3.h>

#include "platform/automation/error.h"
#include "platform/engine/functions.h"
#include "platform/engine/generator.h"
#include "platform/engine/integer_conversion.h"
#include "platform/engine/parser.h"
#include "platform/engine/procedures.h"
#include "platform/engine/tokenizer.h"
#include "platform/engine/values.h"

namespace engine {

// The value of an expression (EXEC arguments, SET @v, DECLARE @v = ...).
Variant SessionImpl::EvaluateValue(Program& program, const Expr& expr, State& state) {
  if (expr.kind == ExprKind::Param) {
    if (static_cast<size_t>(expr.paramIndex) >= state.params.size()) {
      throw MakeError(8178, "The parameterized query expects the parameter '@P" +
                                std::to_string(expr.paramIndex + 1) + "', which was not supplied.");
    }
    return state.params[static_cast<size_t>(expr.paramIndex)].value;
  }
  if (expr.kind == ExprKind::Variable) return state.variables[static_cast<size_t>(expr.paramIndex)];
  // A lifted literal's value is this text's, not that of the text the translation was made from.
  if (IsLiftedLiteral(expr)) return state.literals->at(static_cast<size_t>(expr.paramIndex));
  if (expr.kind == ExprKind::Integer && IsIntLiteral(expr.text)) {
    return Variant(static_cast<int32_t>(std::strtol(expr.text.c_str(), nullptr, 10)));
  }
  if (expr.kind == ExprKind::Integer && IsBigIntLiteral(expr.text)) {
    return Variant(static_cast<int64_t>(std::strtoll(expr.text.c_str(), nullptr, 10)));
  }
  if (expr.kind == ExprKind::String) return Variant(expr.text);
  if (expr.kind == ExprKind::Null) return Variant::Null();
  generator_.SetMarkers(program.batch.parameterCount, program.batch.variableCount);
  Prepared p;
  SqlText text = generator_.Scalar(expr);
  p.sql = std::move(text.sql);
  p.params = std::move(text.params);
  p.dateLiterals = std::move(text.dateLiterals);
  PrepareSql(p);
  Result scratch;
  State inner = state.Nested(scratch);
  RunPrepared(p, inner, false);
  return scratch.resultSets.at(0).rows.at(0).at(0);
}

namespace {

// A value assigned to a variable of an integer type (integer_conversion.h).
Variant ConvertToInteger(const Variant& value, const SqlType& type) {
  IntegerWidth width = WidthOf(type);
  IntegerConversion converted;
  switch (value.Type()) {
    case automation::VarType::String: converted = IntegerFromText(value.ToString(), width); break;
    // A bit is 0 or 1 (an automation True would read as -1).
    case automation::VarType::Boolean: converted = IntegerFromInteger(value.ToBool() ? 1 : 0, width); break;
    case automation::VarType::Single: case automation::VarType::Double: case automation::VarType::Currency:
      converted = IntegerFromReal(value.ToDouble(), width);
      break;
    default: converted = IntegerFromInteger(value.ToLongLong(), width);
  }
  if (converted.native != 0) throw MakeError(converted.native, converted.message);
  switch (width) {
    case IntegerWidth::Bit: return Variant(converted.value != 0);
    case IntegerWidth::TinyInt: case IntegerWidth::SmallInt: return Variant(static_cast<int16_t>(converted.value));
    case IntegerWidth::Int: return Variant(static_cast<int32_t>(converted.value));
    case IntegerWidth::BigInt: break;
  }
  return Variant(converted.value);
}

// Text becomes a date by the forms a datetime column reads ("YYYYMMDD", "YYYY-MM-DD", ...), so a
// variable or procedure parameter takes the same texts as a comparison with a column; a text
// that reads as no date fails with 241.
Variant ConvertToDate(const Variant& value) {
  if (value.Type() != automation::VarType::String) return Variant(value.ToDate());
  std::string canonical;
  if (!CanonicalDateText(value.ToString(), canonical)) {
    throw MakeError(241, "Conversion failed when converting date and/or time from character string.");
  }
  return Variant(Variant(canonical).ToDate());
}

}  // namespace

// A value assigned to a variable takes the variable's declared type.
Variant SessionImpl::ConvertTo(const Variant& value, const SqlType& type) {
  if (value.IsNull() || value.IsEmpty() || type.base == BaseType::Unknown) return value;
  try {
    switch (type.base) {
      case BaseType::Bit: case BaseType::TinyInt: case BaseType::SmallInt: case BaseType::Int:
      case BaseType::BigInt:
        return ConvertToInteger(value, type);
      case BaseType::Money: case BaseType::SmallMoney: return Variant(value.ToCurrency());
      case BaseType::Decimal: case BaseType::Float: case BaseType::Real: return Variant(value.ToDouble());
      case BaseType::DateTime: case BaseType::SmallDateTime: case BaseType::Date: return ConvertToDate(value);
      default:
        if (type.IsText()) {
          std::string text = value.ToString();
          if (type.length > 0 && static_cast<int32_t>(text.size()) > type.length) {
            text = automation::Variant(text).ToString().substr(0, static_cast<size_t>(type.length));
          }
          return Variant(text);
        }
        return value;
    }
  } catch (const automation::Error&) {
    throw MakeError(245, "Conversion failed when converting the value '" + value.ToString() + "' to data type " +
                             type.ToString() + ".");
  }
}

void SessionImpl::Assign(State& state, int slot, const Variant& value) {
  state.variables[static_cast<size_t>(slot)] = ConvertTo(value, state.variableTypes[static_cast<size_t>(slot)]);
}

// SELECT @a = x, @b = y FROM ...: the variables take the values of the last row; no row
// leaves them unchanged.
void SessionImpl::SelectAssign(Program& program, const SelectStmt& select, State& state) {
  const SelectCore& core = select.query->First();
  for (const SelectItem& item : core.items) {
    if (item.assignSlot < 0) {
      throw MakeError(141, "A SELECT statement that assigns a value to a variable must not be combined with "
                           "data-retrieval operations.");
    }
  }
  Prepared& p = Compiled(program, select, [&](Prepared&) { return generator_.Select(*select.query); });
  Result scratch;
  State inner = state.Nested(scratch);
  RunPrepared(p, inner, false);
  const auto& rows = scratch.resultSets.at(0).rows;
  if (rows.empty()) return;
  for (size_t i = 0; i < core.items.size(); ++i) Assign(state, core.items[i].assignSlot, rows.back()[i]);
}

}  // namespace engine
