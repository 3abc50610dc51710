#include "platform/engine/generator.h"

#include <charconv>
#include <cstdlib>

#include "platform/engine/errors.h"
#include "platform/engine/functions.h"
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

// Rounds a decimal literal to `scale` places at translation time.
bool RoundLiteral(const std::string& text, int scale, std::string& out) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (!end || *end != '\0') return false;
  // Literals are short; rounding through text keeps them exact.
  size_t point = text.find('.');
  if (point == std::string::npos || text.find_first_of("eE") != std::string::npos) {
    out = text;
    return true;
  }
  size_t decimals = text.size() - point - 1;
  if (decimals <= static_cast<size_t>(scale)) {
    out = text;
    return true;
  }
  (void)value;
  return false;  // let __dec round it
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view name) {
  out.push_back('"');
  for (char c : name) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendStringLiteral(std::string& out, std::string_view text) {
  out.push_back('\'');
  for (char c : text) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
}

std::string Generator::PhysicalName(std::string_view name) const {
  if (IsTempName(name)) return std::string(name) + "~" + std::to_string(sessionId_);
  return std::string(name);
}

std::string Generator::TableSql(std::string_view name) const {
  std::string out;
  if (IsTempName(name)) out = "temp.";
  AppendQuoted(out, PhysicalName(name));
  return out;
}

std::shared_ptr<const TableInfo> Generator::FindTable(std::string_view name) {
  return catalog_.Find(PhysicalName(name), IsTempName(name));
}

std::shared_ptr<const TableInfo> Generator::RequireTable(std::string_view name) {
  auto info = FindTable(name);
  if (!info) throw InvalidObject(name);
  return info;
}

int Generator::SessionValueIndex(std::string_view name) {
  if (name == "@@IDENTITY") return 0;
  if (name == "@@ROWCOUNT") return 1;
  if (name == "@@TRANCOUNT") return 2;
  if (name == "@@SPID") return 3;
  return -1;
}

SqlText Generator::Finish(std::string sql) {
  SqlText text;
  text.sql = std::move(sql);
  text.params = params_;
  params_.clear();
  return text;
}

// Restores the scope when a statement's generation ends, also by an error.
class Generator::ScopeGuard {
 public:
  explicit ScopeGuard(std::vector<Source>& scope) : scope_(scope), mark_(scope.size()) {}
  ~ScopeGuard() { scope_.resize(mark_); }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  std::vector<Source>& scope_;
  size_t mark_;
};

SqlText Generator::Select(const Query& query) {
  Begin();
  std::string out;
  GenQuery(query, out);
  return Finish(std::move(out));
}

SqlText Generator::Condition(const Expr& condition) {
  Begin();
  std::string out = "SELECT CASE WHEN ";
  GenExpr(condition, out);
  out += " THEN 1 ELSE 0 END";
  return Finish(std::move(out));
}

SqlText Generator::Scalar(const Expr& value) {
  Begin();
  std::string out = "SELECT ";
  GenExpr(value, out);
  return Finish(std::move(out));
}

// ---- queries ----

void Generator::GenQuery(const Query& query, std::string& out) {
  if (query.spec) {
    GenSpec(*query.spec, &query.orderBy, out);
    return;
  }
  auto member = [&](const Query& part) {
    bool plain = part.orderBy.empty() && (!part.spec || !part.spec->top);
    if (plain && (part.spec || &part == query.left.get())) {
      GenQuery(part, out);
    } else {
      out += "SELECT * FROM (";
      GenQuery(part, out);
      out += ")";
    }
  };
  member(*query.left);
  out += ' ';
  out += query.setOp;
  out += ' ';
  member(*query.right);
  if (!query.orderBy.empty()) {
    out += " ORDER BY ";
    for (size_t i = 0; i < query.orderBy.size(); ++i) {
      if (i) out += ", ";
      const Expr& e = *query.orderBy[i].expr;
      if (e.kind == ExprKind::Column) {
        AppendQuoted(out, e.text);  // compound results are ordered by column name
      } else {
        GenExpr(e, out);
      }
      out += " COLLATE NOCASE";
      if (query.orderBy[i].descending) out += " DESC";
    }
  }
}

void Generator::GenSpec(const QuerySpec& spec, const std::vector<OrderItem>* orderBy, std::string& out,
                        const std::vector<SqlType>* writeTypes) {
  size_t scopeMark = scope_.size();
  for (const TableRefPtr& ref : spec.from) CollectSources(*ref, scope_);
  out += "SELECT ";
  if (spec.distinct) out += "DISTINCT ";
  for (size_t i = 0; i < spec.items.size(); ++i) {
    if (i) out += ", ";
    const SelectItem& item = spec.items[i];
    if (item.expr->kind == ExprKind::Star) {
      if (!item.expr->qualifier.empty()) {
        AppendQuoted(out, item.expr->qualifier);
        out += '.';
      }
      out += '*';
      continue;
    }
    if (writeTypes && i < writeTypes->size()) {
      GenWriteValue(*item.expr, (*writeTypes)[i], out);
    } else {
      GenExpr(*item.expr, out);
    }
    if (&spec == aliasSpec_ && i == 0) {
      out += " AS \"__v\"";
    } else if (!item.alias.empty()) {
      out += " AS ";
      AppendQuoted(out, item.alias);
    }
  }
  if (!spec.from.empty()) {
    out += " FROM ";
    GenFrom(spec.from, out);
  }
  if (spec.where) {
    out += " WHERE ";
    GenExpr(*spec.where, out);
  }
  if (!spec.groupBy.empty()) {
    out += " GROUP BY ";
    for (size_t i = 0; i < spec.groupBy.size(); ++i) {
      if (i) out += ", ";
      GenExpr(*spec.groupBy[i], out);
    }
  }
  if (spec.having) {
    out += " HAVING ";
    GenExpr(*spec.having, out);
  }
  if (orderBy && !orderBy->empty()) {
    out += " ORDER BY ";
    for (size_t i = 0; i < orderBy->size(); ++i) {
      if (i) out += ", ";
      GenExpr(*(*orderBy)[i].expr, out);
      out += " COLLATE NOCASE";
      if ((*orderBy)[i].descending) out += " DESC";
    }
  }
  if (spec.top && !spec.topPercent) {
    out += " LIMIT ";
    GenExpr(*spec.top, out);
  }
  scope_.resize(scopeMark);
}

void Generator::GenFrom(const std::vector<TableRefPtr>& from, std::string& out) {
  for (size_t i = 0; i < from.size(); ++i) {
    if (i) out += ", ";
    GenTableRef(*from[i], out);
  }
}

void Generator::GenTableRef(const TableRef& ref, std::string& out) {
  switch (ref.kind) {
    case TableRef::Kind::Table: {
      if (IsTempName(ref.name)) {
        RequireTable(ref.name);
        out += TableSql(ref.name);
        out += " AS ";
        AppendQuoted(out, ref.alias.empty() ? ref.name : ref.alias);
        return;
      }
      if (EqualsIgnoreCase(ref.name, "sysobjects") || EqualsIgnoreCase(ref.name, "syscolumns")) {
        out += ToLowerAscii(ref.name);
      } else {
        auto info = RequireTable(ref.name);
        AppendQuoted(out, info->physical);
      }
      if (!ref.alias.empty()) {
        out += " AS ";
        AppendQuoted(out, ref.alias);
      }
      return;
    }
    case TableRef::Kind::Derived:
      out += '(';
      GenQuery(*ref.derived, out);
      out += ") AS ";
      AppendQuoted(out, ref.alias);
      return;
    case TableRef::Kind::Join: {
      GenTableRef(*ref.left, out);
      switch (ref.joinType) {
        case JoinType::Inner: out += " JOIN "; break;
        case JoinType::Left: out += " LEFT JOIN "; break;
        case JoinType::Right: out += " RIGHT JOIN "; break;
        case JoinType::Full: out += " FULL JOIN "; break;
        case JoinType::Cross: out += " CROSS JOIN "; break;
      }
      bool nested = ref.right->kind == TableRef::Kind::Join;
      if (nested) out += '(';
      GenTableRef(*ref.right, out);
      if (nested) out += ')';
      if (ref.on) {
        out += " ON ";
        GenExpr(*ref.on, out);
      }
      return;
    }
  }
}

// ---- expressions ----

void Generator::GenComparand(const Expr& expr, std::string& out) {
  if (expr.kind == ExprKind::Integer || expr.kind == ExprKind::Float || expr.kind == ExprKind::Null) {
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

void Generator::GenExpr(const Expr& e, std::string& out) {
  switch (e.kind) {
    case ExprKind::Null:
      out += "NULL";
      return;
    case ExprKind::Integer:
    case ExprKind::Float:
      out += e.text;
      return;
    case ExprKind::String:
      AppendStringLiteral(out, e.text);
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
      if (e.text == "NOT") {
        out += "(NOT ";
      } else {
        out += '(';
        out += e.text;
      }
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
        } else if (a.kind == ExprKind::Integer && b.kind == ExprKind::Integer) {
          out += '(';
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
        out += '(';
        GenComparand(a, out);
        out += ' ';
        out += op;
        out += ' ';
        GenExpr(b, out);
        out += ')';
        return;
      }
      if (op == "-" || op == "*" || op == "/" || op == "%") {
        bool literals = a.kind == ExprKind::Integer && b.kind == ExprKind::Integer &&
                        ((op != "/" && op != "%") || std::strtoll(b.text.c_str(), nullptr, 10) != 0);
        if (!literals) {
          out += op == "-" ? "__minus(" : op == "*" ? "__mul(" : op == "/" ? "__div(" : "__mod(";
          GenExpr(a, out);
          out += ", ";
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
      if (e.args[0]) {
        out += ' ';
        GenComparand(*e.args[0], out);
      }
      for (; i + 1 < e.args.size(); i += 2) {
        out += " WHEN ";
        GenExpr(*e.args[i], out);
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
      out += '(';
      GenComparand(*e.args[0], out);
      out += e.negated ? " NOT IN (" : " IN (";
      if (e.query) {
        GenQuery(*e.query, out);
      } else {
        for (size_t i = 1; i < e.args.size(); ++i) {
          if (i > 1) out += ", ";
          GenExpr(*e.args[i], out);
        }
      }
      out += "))";
      return;
    case ExprKind::Between:
      out += '(';
      GenComparand(*e.args[0], out);
      out += e.negated ? " NOT BETWEEN " : " BETWEEN ";
      GenExpr(*e.args[1], out);
      out += " AND ";
      GenExpr(*e.args[2], out);
      out += ')';
      return;
    case ExprKind::Like:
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
  const QuerySpec& first = query.First();
  bool singleRow = query.spec && first.items.size() == 1 && first.groupBy.empty() &&
                   first.items[0].expr->kind != ExprKind::Star && HasAggregate(*first.items[0].expr);
  bool topOne = query.spec && first.top && first.top->kind == ExprKind::Integer && first.top->text == "1";
  if (singleRow || topOne) {
    out += '(';
    GenQuery(query, out);
    out += ')';
    return;
  }
  const QuerySpec* saved = aliasSpec_;
  aliasSpec_ = &first;
  out += "(SELECT __single(\"__v\") FROM (";
  GenQuery(query, out);
  out += "))";
  aliasSpec_ = saved;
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
    return;
  }
  if (type.IsBinary()) {
    out += "CAST(";
    GenExpr(inner, out);
    out += " AS BLOB)";
    return;
  }
  GenExpr(inner, out);
}

void Generator::GenFunction(const Expr& e, std::string& out) {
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
  if (name == "SUM") { need(1, 1); simple("__dsum"); return; }
  if (name == "MAX") { need(1, 1); simple("max"); return; }
  if (name == "MIN") { need(1, 1); simple("min"); return; }
  if (name == "AVG") { need(1, 1); simple("avg"); return; }
  if (name == "ISNULL") { need(2, 2); simple("ifnull"); return; }
  if (name == "COALESCE") {
    if (e.args.size() == 1) {
      GenExpr(*e.args[0], out);
      return;
    }
    simple("coalesce");
    return;
  }
  if (name == "NULLIF") { need(2, 2); simple("nullif"); return; }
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
  if (name == "SUBSTRING") { need(3, 3); simple("substr"); return; }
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
  if (name == "UPPER") { need(1, 1); simple("upper"); return; }
  if (name == "LOWER") { need(1, 1); simple("lower"); return; }
  if (name == "REPLACE") { need(3, 3); simple("replace"); return; }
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
    out += "instr(lower(";
    GenExpr(*e.args[1], out);
    out += "), lower(";
    GenExpr(*e.args[0], out);
    out += "))";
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
  if (name == "ABS") { need(1, 1); simple("abs"); return; }
  if (name == "SIGN") { need(1, 1); simple("sign"); return; }
  if (name == "FLOOR") { need(1, 1); simple("floor"); return; }
  if (name == "CEILING") { need(1, 1); simple("ceil"); return; }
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

void Generator::GenWriteValue(const Expr& expr, const SqlType& type, std::string& out) {
  if (expr.kind == ExprKind::Null) {
    out += "NULL";
    return;
  }
  if (type.IsExactNumeric()) {
    std::string rounded;
    size_t digits = expr.text.find_first_of(".eE");
    if (digits == std::string::npos) digits = expr.text.size();
    if (!expr.text.empty() && expr.text[0] == '-') --digits;
    bool fits = static_cast<int>(digits) <= type.precision - type.scale;
    if (fits && (expr.kind == ExprKind::Integer ||
                 (expr.kind == ExprKind::Float && RoundLiteral(expr.text, type.scale, rounded)))) {
      out += expr.kind == ExprKind::Integer ? expr.text : rounded;
      return;
    }
    out += "__dec(";
    GenExpr(expr, out);
    out += ", ";
    out += std::to_string(type.scale);
    out += ", ";
    out += std::to_string(type.precision);
    out += ')';
    return;
  }
  if (type.IsDateTime()) {
    if (expr.kind == ExprKind::String) {
      std::string canonical;
      if (!CanonicalDateText(expr.text, canonical)) {
        throw MakeError(241, "Conversion failed when converting date and/or time from character string.");
      }
      AppendStringLiteral(out, canonical);
      return;
    }
    out += "__dt(";
    GenExpr(expr, out);
    out += ')';
    return;
  }
  GenExpr(expr, out);
}

// ---- data changes ----

SqlText Generator::Insert(const InsertStmt& stmt, bool& explicitIdentity) {
  Begin();
  explicitIdentity = false;
  auto info = RequireTable(stmt.table);
  std::string out = "INSERT INTO ";
  out += TableSql(IsTempName(stmt.table) ? stmt.table : info->physical);
  if (stmt.defaultValues) {
    out += " DEFAULT VALUES";
    return Finish(std::move(out));
  }
  std::vector<int> columns;
  if (stmt.columns.empty()) {
    for (size_t i = 0; i < info->columns.size(); ++i) {
      if (!info->columns[i].identity && !info->columns[i].rowversion) columns.push_back(static_cast<int>(i));
    }
  } else {
    for (const std::string& name : stmt.columns) {
      int index = info->Find(name);
      if (index < 0) throw InvalidColumn(name);
      if (info->columns[static_cast<size_t>(index)].identity) explicitIdentity = true;
      if (info->columns[static_cast<size_t>(index)].rowversion) {
        throw MakeError(273, "Cannot insert an explicit value into a timestamp column. Use INSERT with a column list "
                             "to exclude the timestamp column, or insert a DEFAULT into the timestamp column.");
      }
      columns.push_back(index);
    }
  }
  std::vector<SqlType> types;
  out += " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    const ColumnInfo& column = info->columns[static_cast<size_t>(columns[i])];
    AppendQuoted(out, column.name);
    types.push_back(column.type);
  }
  out += ") ";
  if (!stmt.values.empty()) {
    out += "VALUES ";
    for (size_t r = 0; r < stmt.values.size(); ++r) {
      const auto& row = stmt.values[r];
      if (row.size() != columns.size()) {
        throw MakeError(row.size() > columns.size() ? 110 : 109,
                        row.size() > columns.size()
                            ? "There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement."
                            : "There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement.");
      }
      if (r) out += ", ";
      out += '(';
      for (size_t i = 0; i < row.size(); ++i) {
        if (i) out += ", ";
        GenWriteValue(*row[i], types[i], out);
      }
      out += ')';
    }
    return Finish(std::move(out));
  }
  const Query& query = *stmt.query;
  bool plainSpec = query.spec != nullptr;
  if (plainSpec) {
    for (const SelectItem& item : query.spec->items) {
      if (item.expr->kind == ExprKind::Star) plainSpec = false;
    }
    if (plainSpec && query.spec->items.size() != columns.size()) {
      throw MakeError(120, "The select list for the INSERT statement contains " +
                               std::string(query.spec->items.size() < columns.size() ? "fewer" : "more") +
                               " items than the insert list. The number of SELECT values must match the number of INSERT columns.");
    }
  }
  if (plainSpec) {
    GenSpec(*query.spec, &query.orderBy, out, &types);
  } else {
    GenQuery(query, out);
  }
  return Finish(std::move(out));
}

const TableRef* Generator::FindTarget(const std::vector<TableRefPtr>& from, std::string_view target) const {
  std::vector<const TableRef*> tables;
  std::vector<const TableRef*> stack;
  for (const auto& ref : from) stack.push_back(ref.get());
  while (!stack.empty()) {
    const TableRef* ref = stack.back();
    stack.pop_back();
    if (ref->kind == TableRef::Kind::Join) {
      stack.push_back(ref->right.get());
      stack.push_back(ref->left.get());
    } else {
      tables.push_back(ref);
    }
  }
  for (const TableRef* ref : tables) {
    if (!ref->alias.empty() && EqualsIgnoreCase(ref->alias, target)) return ref;
  }
  const TableRef* found = nullptr;
  int count = 0;
  for (const TableRef* ref : tables) {
    if (ref->kind == TableRef::Kind::Table && EqualsIgnoreCase(ref->name, target)) {
      found = ref;
      ++count;
    }
  }
  return count == 1 ? found : nullptr;
}

SqlText Generator::Update(const UpdateStmt& stmt) {
  Begin();
  ScopeGuard guard(scope_);
  for (const TableRefPtr& ref : stmt.from) CollectSources(*ref, scope_);
  const TableRef* source = stmt.from.empty() ? nullptr : FindTarget(stmt.from, stmt.target);
  if (source && source->kind != TableRef::Kind::Table) {
    throw MakeError(4421, "Derived table '" + stmt.target + "' is not updatable.");
  }
  std::string table = source ? source->name : stmt.target;
  auto info = RequireTable(table);
  if (info->view) throw MakeError(4405, "View '" + table + "' is not updatable.");
  if (!source) {
    Source target;
    target.name = stmt.target;
    for (const ColumnInfo& column : info->columns) target.columns.emplace_back(column.name, column.type);
    scope_.push_back(std::move(target));
  }
  std::vector<const ColumnInfo*> columns;
  for (const Assignment& a : stmt.assignments) {
    int index = info->Find(a.column);
    if (index < 0) throw InvalidColumn(a.column);
    if (info->columns[static_cast<size_t>(index)].rowversion) throw MakeError(272, "Cannot update a timestamp column.");
    columns.push_back(&info->columns[static_cast<size_t>(index)]);
  }
  std::string out = "UPDATE ";
  out += TableSql(IsTempName(table) ? table : info->physical);
  if (!source) {
    out += " SET ";
    for (size_t i = 0; i < stmt.assignments.size(); ++i) {
      if (i) out += ", ";
      AppendQuoted(out, columns[i]->name);
      out += " = ";
      GenWriteValue(*stmt.assignments[i].value, columns[i]->type, out);
    }
    if (!stmt.from.empty()) {
      out += " FROM ";
      GenFrom(stmt.from, out);
    }
    if (stmt.where) {
      out += " WHERE ";
      GenExpr(*stmt.where, out);
    }
    return Finish(std::move(out));
  }
  // The target is one of the FROM sources. The FROM result is computed once (with the target
  // row's rowid and the new values) and joined back to the target by rowid, so each target
  // row takes the values of its own row of the FROM result, and only rows that appear there
  // change.
  std::string name;
  AppendQuoted(name, source->alias.empty() ? source->name : source->alias);
  std::string cte = "WITH \"__u\" AS MATERIALIZED (SELECT " + name + ".rowid AS \"__rid\"";
  for (size_t i = 0; i < stmt.assignments.size(); ++i) {
    cte += ", ";
    GenWriteValue(*stmt.assignments[i].value, columns[i]->type, cte);
    cte += " AS \"__v" + std::to_string(i) + "\"";
  }
  cte += " FROM ";
  GenFrom(stmt.from, cte);
  if (stmt.where) {
    cte += " WHERE ";
    GenExpr(*stmt.where, cte);
  }
  cte += ") ";
  out.insert(0, cte);
  out += " AS \"__t\" SET ";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    AppendQuoted(out, columns[i]->name);
    out += " = \"__u\".\"__v" + std::to_string(i) + "\"";
  }
  out += " FROM \"__u\" WHERE \"__u\".\"__rid\" = \"__t\".rowid";
  return Finish(std::move(out));
}

SqlText Generator::Delete(const DeleteStmt& stmt) {
  Begin();
  ScopeGuard guard(scope_);
  for (const TableRefPtr& ref : stmt.from) CollectSources(*ref, scope_);
  const TableRef* source = stmt.from.empty() ? nullptr : FindTarget(stmt.from, stmt.target);
  std::string table = source ? source->name : stmt.target;
  if (source && source->kind != TableRef::Kind::Table) {
    throw MakeError(4421, "Derived table '" + stmt.target + "' is not updatable.");
  }
  auto info = RequireTable(table);
  std::string out = "DELETE FROM ";
  out += TableSql(IsTempName(table) ? table : info->physical);
  if (stmt.from.empty()) {
    if (stmt.where) {
      out += " WHERE ";
      GenExpr(*stmt.where, out);
    }
    return Finish(std::move(out));
  }
  if (source) {
    std::string name;
    AppendQuoted(name, source->alias.empty() ? source->name : source->alias);
    out += " WHERE rowid IN (SELECT " + name + ".rowid FROM ";
  } else {
    out += " WHERE EXISTS (SELECT 1 FROM ";
  }
  GenFrom(stmt.from, out);
  if (stmt.where) {
    out += " WHERE ";
    GenExpr(*stmt.where, out);
  }
  out += ')';
  return Finish(std::move(out));
}

// ---- definitions ----

std::string Generator::ColumnSql(const ColumnDef& column, const ColumnOptions& options) {
  Begin();
  std::string out;
  AppendQuoted(out, column.name);
  out += ' ';
  if (options.rowidIdentity) {
    out += "INTEGER PRIMARY KEY AUTOINCREMENT";
  } else {
    out += column.type.ToString();
  }
  if (column.type.IsText()) out += " COLLATE NOCASE";
  if ((column.notNull || (options.keyColumn && !column.explicitNull)) && !column.identity) out += " NOT NULL";
  if (options.emitPrimaryKey && !options.rowidIdentity) out += " PRIMARY KEY";
  if (column.unique) out += " UNIQUE";
  if (column.defaultValue) {
    out += " DEFAULT (";
    GenExpr(*column.defaultValue, out);
    out += ')';
  }
  bool bounded = (column.type.base == BaseType::Char || column.type.base == BaseType::VarChar ||
                  column.type.base == BaseType::NChar || column.type.base == BaseType::NVarChar ||
                  column.type.base == BaseType::Binary || column.type.base == BaseType::VarBinary) &&
                 column.type.length > 0;
  if (bounded) {
    out += " CONSTRAINT \"__len\" CHECK(length(";
    AppendQuoted(out, column.name);
    out += ") <= " + std::to_string(column.type.length) + ")";
  }
  if (!params_.empty()) throw SyntaxError("?");
  return out;
}

std::string Generator::CreateIndex(const CreateIndexStmt& stmt) {
  Begin();
  auto info = RequireTable(stmt.table);
  std::string out = stmt.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
  if (info->temp) out += "temp.";
  AppendQuoted(out, info->physical + "~" + stmt.name);
  out += " ON ";
  AppendQuoted(out, info->physical);
  out += " (";
  for (size_t i = 0; i < stmt.columns.size(); ++i) {
    if (i) out += ", ";
    if (info->Find(stmt.columns[i]) < 0) throw InvalidColumn(stmt.columns[i]);
    AppendQuoted(out, stmt.columns[i]);
  }
  out += ')';
  return out;
}

std::string Generator::CreateView(const CreateViewStmt& stmt) {
  Begin();
  std::string out = "CREATE VIEW ";
  AppendQuoted(out, stmt.name);
  out += " AS ";
  GenQuery(*stmt.query, out);
  if (!params_.empty()) throw SyntaxError("?");
  return out;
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
    case ExprKind::Integer: {
      SqlType t;
      t.base = e.text.size() > 9 ? BaseType::BigInt : BaseType::Int;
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
      SqlType t;
      if (e.text == "COUNT" || e.text == "LEN" || e.text == "CHARINDEX" || e.text == "YEAR" ||
          e.text == "MONTH" || e.text == "DAY" || e.text == "DATALENGTH") {
        t.base = BaseType::Int;
      } else if (e.text == "GETDATE") {
        t.base = BaseType::DateTime;
      } else if ((e.text == "ISNULL" || e.text == "COALESCE") && !e.args.empty()) {
        return InferType(*e.args[0]);
      } else if ((e.text == "SUBSTRING" || e.text == "LTRIM" || e.text == "RTRIM" || e.text == "UPPER" ||
                  e.text == "LOWER" || e.text == "SPACE" || e.text == "REPLACE" || e.text == "LEFT" ||
                  e.text == "RIGHT")) {
        t.base = BaseType::VarChar;
        t.length = 8000;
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

}  // namespace engine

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
        if (!e.qualifier.empty() && !EqualsIgnoreCase(source.name, e.qualifier)) continue;
        for (const auto& column : source.columns) {
          if (EqualsIgnoreCase(column.first, e.text)) return column.second;
        }
      }
      return SqlType{};
    case ExprKind::Function: {
      if (e.args.empty()) return InferType(e);
      SqlType first = TypeIn(*e.args[0], sources);
      if (e.text == "SUM" || e.text == "AVG") {
        if (first.IsInteger()) {
          SqlType t;
          t.base = first.base == BaseType::BigInt ? BaseType::BigInt : BaseType::Int;
          return t;
        }
        if (first.base == BaseType::Decimal) first.precision = 38;
        return first;
      }
      if (e.text == "MAX" || e.text == "MIN") return first;
      if (e.text == "ISNULL") return first.base != BaseType::Unknown ? first : TypeIn(*e.args.back(), sources);
      if (e.text == "COALESCE") {
        SqlType best;
        for (const ExprPtr& arg : e.args) {
          SqlType t = TypeIn(*arg, sources);
          if (t.base == BaseType::Unknown && arg->kind != ExprKind::Null) return SqlType{};
          if (best.base == BaseType::Unknown || Rank(t) > Rank(best)) best = t;
        }
        return best;
      }
      if (e.text == "ROUND" || e.text == "ABS" || e.text == "FLOOR" || e.text == "CEILING") return first;
      return InferType(e);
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
    case ExprKind::Unary:
      return e.text == "NOT" ? SqlType{} : TypeIn(*e.args[0], sources);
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
  const QuerySpec& spec = query.First();
  std::vector<Source> sources;
  for (const TableRefPtr& ref : spec.from) CollectSources(*ref, sources);
  std::vector<std::pair<std::string, SqlType>> columns;
  for (const SelectItem& item : spec.items) {
    const Expr& e = *item.expr;
    if (e.kind == ExprKind::Star) {
      for (const Source& source : sources) {
        if (!e.qualifier.empty() && !EqualsIgnoreCase(source.name, e.qualifier)) continue;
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
