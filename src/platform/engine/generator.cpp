#include "platform/engine/generator.h"

#include <cstdlib>

#include "platform/engine/errors.h"
#include "platform/engine/functions.h"
#include "platform/engine/information_schema.h"
#include "platform/engine/server.h"
#include "platform/engine/tokenizer.h"

namespace engine {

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
  if (name == "transaction_isolation_level") return kIsolationLevelValue;
  return -1;
}

SqlText Generator::Finish(std::string sql) {
  SqlText text;
  text.sql = std::move(sql);
  text.params = params_;
  text.dateLiterals = dateLiterals_;
  params_.clear();
  dateLiterals_.clear();
  return text;
}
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
  if (query.core) {
    GenCore(*query.core, &query.orderBy, out);
    return;
  }
  auto member = [&](const Query& part) {
    bool plain = part.orderBy.empty() && (!part.core || !part.core->top);
    if (plain && (part.core || &part == query.left.get())) {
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

void Generator::GenCore(const SelectCore& core, const std::vector<OrderItem>* orderBy, std::string& out,
                        const std::vector<SqlType>* writeTypes) {
  size_t scopeMark = scope_.size();
  for (const TableRefPtr& ref : core.from) CollectSources(*ref, scope_);
  out += "SELECT ";
  if (core.distinct) out += "DISTINCT ";
  for (size_t i = 0; i < core.items.size(); ++i) {
    if (i) out += ", ";
    const SelectItem& item = core.items[i];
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
    if (&core == aliasCore_ && i == 0) {
      out += " AS \"__v\"";
    } else if (!item.alias.empty()) {
      out += " AS ";
      AppendQuoted(out, item.alias);
    }
  }
  if (!core.from.empty()) {
    out += " FROM ";
    GenFrom(core.from, out);
  }
  if (core.where) {
    out += " WHERE ";
    GenExpr(*core.where, out);
  }
  if (!core.groupBy.empty()) {
    out += " GROUP BY ";
    for (size_t i = 0; i < core.groupBy.size(); ++i) {
      if (i) out += ", ";
      GenExpr(*core.groupBy[i], out);
    }
  }
  if (core.having) {
    out += " HAVING ";
    GenExpr(*core.having, out);
  }
  if (orderBy && !orderBy->empty()) {
    out += " ORDER BY ";
    for (size_t i = 0; i < orderBy->size(); ++i) {
      if (i) out += ", ";
      const Expr& key = *(*orderBy)[i].expr;
      GenExpr(key, out);
      // A column of known type sorts by its own collation (text columns are declared NOCASE),
      // which lets SQLite follow an index instead of sorting.
      if (!(key.kind == ExprKind::Column && TypeIn(key, scope_).base != BaseType::Unknown)) {
        out += " COLLATE NOCASE";
      }
      if ((*orderBy)[i].descending) out += " DESC";
    }
  }
  if (core.top && !core.topPercent) {
    out += " LIMIT ";
    GenExpr(*core.top, out);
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
      if (ref.name == "sys.dm_exec_sessions") {
        // The session of the statement, with its isolation level (set at run time).
        auto marker = [&](int k) {
          int index = parameterCount_ + variableCount_ + k;
          params_.push_back(index);
          return "?" + std::to_string(index + 1);
        };
        out += "(SELECT " + marker(3) + " AS session_id, 'running' AS status, 1 AS is_user_process, " +
               marker(kIsolationLevelValue) + " AS transaction_isolation_level) AS ";
        AppendQuoted(out, ref.alias.empty() ? "dm_exec_sessions" : ref.alias);
        return;
      }
      bool databases = ref.name == "sys.databases";
      if (databases || EqualsNoCase(ref.name, "sysdatabases")) {
        out += DatabasesRowSource(!databases);
        out += " AS ";
        AppendQuoted(out, !ref.alias.empty() ? ref.alias : databases ? "databases" : "sysdatabases");
        return;
      }
      if (EqualsNoCase(ref.name, "sysobjects") || EqualsNoCase(ref.name, "syscolumns") ||
          EqualsNoCase(ref.name, "sysindexes")) {
        out += ToLowerAscii(ref.name);
      } else if (IsInformationSchemaView(ref.name)) {
        out += "temp.";
        AppendQuoted(out, ref.name);
        if (ref.alias.empty()) {
          // Columns are qualified by the view's own name: INFORMATION_SCHEMA.TABLES.TABLE_NAME
          // is not written, TABLES.TABLE_NAME is.
          out += " AS ";
          AppendQuoted(out, ref.name.substr(ref.name.find('.') + 1));
          return;
        }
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

}  // namespace engine
