#include "platform/engine/generator.h"

#include <charconv>
#include <cstdlib>

#include "platform/engine/errors.h"
#include "platform/engine/function_table.h"
#include "platform/engine/functions.h"
#include "platform/engine/tokenizer.h"

namespace engine {

namespace {

int Rank(const SqlType& type) {
  // SQL Server's precedence among the number types that matter here.
  switch (type.base) {
    case BaseType::Float: return 6;
    case BaseType::Real: return 5;
    case BaseType::Decimal: return 4;
    case BaseType::Money: case BaseType::SmallMoney: return 3;
    case BaseType::BigInt: return 2;
    case BaseType::Int: case BaseType::SmallInt: case BaseType::TinyInt: case BaseType::Bit: return 1;
    default: return 0;
  }
}

}  // namespace

namespace {

template <typename Int>
bool FitsLiteral(std::string_view digits) {
  Int value = 0;
  auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return result.ec == std::errc() && result.ptr == digits.data() + digits.size();
}

}  // namespace

bool IsIntLiteral(std::string_view digits) { return FitsLiteral<int32_t>(digits); }
bool IsBigIntLiteral(std::string_view digits) { return FitsLiteral<int64_t>(digits); }

IntegerWidth WidthOf(const SqlType& type) {
  switch (type.base) {
    case BaseType::Bit: return IntegerWidth::Bit;
    case BaseType::TinyInt: return IntegerWidth::TinyInt;
    case BaseType::SmallInt: return IntegerWidth::SmallInt;
    case BaseType::Int: return IntegerWidth::Int;
    default: return IntegerWidth::BigInt;
  }
}

SqlType Generator::InferType(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Cast:
      return e.type;
    case ExprKind::String: {
      SqlType t;
      t.base = BaseType::VarChar;
      t.length = std::max<int32_t>(1, static_cast<int32_t>(e.text.size()));
      return t;
    }
    case ExprKind::Variable:
      return e.type;
    case ExprKind::Integer: {
      // A literal in the int range is an int; SQL Server makes a larger one numeric(p,0). One
      // that fits 64 bits is read as a bigint here, which keeps it exact.
      SqlType t;
      if (IsIntLiteral(e.text)) {
        t.base = BaseType::Int;
      } else if (IsBigIntLiteral(e.text)) {
        t.base = BaseType::BigInt;
      } else {
        t.base = BaseType::Decimal;
        t.precision = static_cast<int32_t>(std::min<size_t>(38, e.text.size() - (e.text[0] == '-' ? 1 : 0)));
        t.scale = 0;
      }
      return t;
    }
    case ExprKind::Float: {
      SqlType t;
      t.base = BaseType::Decimal;
      size_t point = e.text.find('.');
      t.scale = point == std::string::npos ? 0 : static_cast<int32_t>(e.text.size() - point - 1);
      t.precision = std::max<int32_t>(18, t.scale + 1);
      return t;
    }
    case ExprKind::Function: {
      const BuiltinFunction* f = FindBuiltinFunction(e.text);
      SqlType t;
      switch (f ? f->type : FunctionType::Unknown) {
        case FunctionType::Int:
          t.base = BaseType::Int;
          break;
        case FunctionType::Float:
          t.base = BaseType::Float;
          break;
        case FunctionType::DateTime:
        case FunctionType::DateOf:
          t.base = BaseType::DateTime;
          break;
        case FunctionType::Text:
          t.base = BaseType::VarChar;
          t.length = 8000;
          break;
        case FunctionType::IsNull:
        case FunctionType::Coalesce:
          if (!e.args.empty()) return InferType(*e.args[0]);
          break;
        default:
          break;
      }
      return t;
    }
    case ExprKind::Case:
      if (e.args.size() > 2 && e.args[2]) return InferType(*e.args[2]);
      return SqlType{};
    default:
      return SqlType{};
  }
}

void Generator::CollectSources(const TableRef& ref, std::vector<Source>& sources) {
  switch (ref.kind) {
    case TableRef::Kind::Join:
      CollectSources(*ref.left, sources);
      CollectSources(*ref.right, sources);
      return;
    case TableRef::Kind::Table: {
      Source source;
      source.name = ref.alias.empty() ? ref.name : ref.alias;
      if (auto info = FindTable(ref.name)) {
        for (const ColumnInfo& column : info->columns) source.columns.emplace_back(column.name, column.type);
      }
      sources.push_back(std::move(source));
      return;
    }
    case TableRef::Kind::Derived: {
      Source source;
      source.name = ref.alias;
      source.columns = ResultColumns(*ref.derived);
      sources.push_back(std::move(source));
      return;
    }
  }
}

SqlType Generator::TypeIn(const Expr& e, const std::vector<Source>& sources) {
  switch (e.kind) {
    case ExprKind::Column:
      for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
        const Source& source = *it;
        if (!e.qualifier.empty() && !EqualsNoCase(source.name, e.qualifier)) continue;
        for (const auto& column : source.columns) {
          if (EqualsNoCase(column.first, e.text)) return column.second;
        }
      }
      return SqlType{};
    case ExprKind::Function: {
      if (e.args.empty()) return InferType(e);
      SqlType first = TypeIn(*e.args[0], sources);
      const BuiltinFunction* f = FindBuiltinFunction(e.text);
      switch (f ? f->type : FunctionType::Unknown) {
        case FunctionType::Sum:
          if (first.IsInteger()) {
            SqlType t;
            t.base = first.base == BaseType::BigInt ? BaseType::BigInt : BaseType::Int;
            return t;
          }
          if (first.base == BaseType::Decimal) first.precision = 38;
          return first;
        case FunctionType::Argument:
          return first;
        case FunctionType::Power:
          return PowerResultType(first);
        case FunctionType::DateOf: {
          SqlType date = TypeIn(*e.args.back(), sources);
          return date.IsDateTime() ? date : InferType(e);
        }
        case FunctionType::IsNull:
          return first.base != BaseType::Unknown ? first : TypeIn(*e.args.back(), sources);
        case FunctionType::Coalesce: {
          SqlType best;
          for (const ExprPtr& arg : e.args) {
            SqlType t = TypeIn(*arg, sources);
            if (t.base == BaseType::Unknown && arg->kind != ExprKind::Null) return SqlType{};
            if (best.base == BaseType::Unknown || Rank(t) > Rank(best)) best = t;
          }
          return best;
        }
        default:
          return InferType(e);
      }
    }
    case ExprKind::BinaryOp: {
      const std::string& op = e.text;
      if (op != "+" && op != "-" && op != "*" && op != "/" && op != "%") return SqlType{};
      SqlType a = TypeIn(*e.args[0], sources), b = TypeIn(*e.args[1], sources);
      if (op == "+" && (a.IsText() || b.IsText()) && !(a.IsNumber() || b.IsNumber())) {
        SqlType t;
        t.base = BaseType::VarChar;
        t.length = 8000;
        return t;
      }
      if (!a.IsNumber() || !b.IsNumber()) return SqlType{};
      SqlType t = Rank(a) >= Rank(b) ? a : b;
      if (t.base == BaseType::Decimal) t.precision = 38;
      return t;
    }
    case ExprKind::Unary: {
      if (e.text == "NOT") return SqlType{};
      SqlType operand = TypeIn(*e.args[0], sources);
      // A negated tinyint is a smallint.
      if (e.text == "-" && operand.base == BaseType::TinyInt) operand.base = BaseType::SmallInt;
      return operand;
    }
    case ExprKind::Case: {
      // The result takes the type of highest precedence among the branches (numbers above
      // texts), as SQL Server's CASE does.
      // A branch of unknown type leaves the result unknown.
      SqlType best;
      bool unknown = false;
      auto consider = [&](const Expr& branch) {
        if (branch.kind == ExprKind::Null) return;
        SqlType t = TypeIn(branch, sources);
        if (t.base == BaseType::Unknown) unknown = true;
        else if (best.base == BaseType::Unknown || Rank(t) > Rank(best)) best = t;
      };
      for (size_t i = 2; i < e.args.size(); i += 2) consider(*e.args[i]);
      if (e.elseExpr) consider(*e.elseExpr);
      return unknown ? SqlType{} : best;
    }
    case ExprKind::Subquery: {
      std::vector<SqlType> types = ResultTypes(*e.query);
      return types.empty() ? SqlType{} : types[0];
    }
    default:
      return InferType(e);
  }
}

std::vector<SqlType> Generator::ResultTypes(const Query& query) {
  std::vector<SqlType> types;
  for (auto& column : ResultColumns(query)) types.push_back(column.second);
  return types;
}

std::vector<std::pair<std::string, SqlType>> Generator::ResultColumns(const Query& query) {
  const SelectCore& core = query.First();
  std::vector<Source> sources;
  for (const TableRefPtr& ref : core.from) CollectSources(*ref, sources);
  std::vector<std::pair<std::string, SqlType>> columns;
  for (const SelectItem& item : core.items) {
    const Expr& e = *item.expr;
    if (e.kind == ExprKind::Star) {
      for (const Source& source : sources) {
        if (!e.qualifier.empty() && !EqualsNoCase(source.name, e.qualifier)) continue;
        columns.insert(columns.end(), source.columns.begin(), source.columns.end());
      }
      continue;
    }
    std::string name = !item.alias.empty() ? item.alias : e.kind == ExprKind::Column ? e.text : std::string();
    columns.emplace_back(std::move(name), TypeIn(e, sources));
  }
  return columns;
}

}  // namespace engine
