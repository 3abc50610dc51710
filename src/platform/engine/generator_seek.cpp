// Index seeks for LIKE with a pattern known only at run time, and the fix-up shape that needs
// them: an UPDATE whose new value is a correlated scalar subquery over a LIKE.
//
// `x LIKE p` with x a text column and p an expression (for example `t1.FNumber + '.%'`) gets
// the implied range `x >= __like_lo(p) AND x < __like_hi(p)` beside it (see like_range.h), which
// an index on x serves; the LIKE stays as the test of each row in the range, so results do not
// change, also for patterns holding '%', '_' or '['.
//
// `UPDATE t SET c = (SELECT v FROM t t1 WHERE <LIKE on t2>) FROM t t2 WHERE w` asks, for every
// row of t2, which rows of t1 match; SQLite can only scan t1 for each of them, since the range
// is on t2's column. The matches are computed instead as one join driven from t1, which seeks
// t2's rows by the range, materialized once; each target row then takes __single of its own
// matches, so no match still gives Null and several still give error 512.
#include "platform/engine/generator.h"

#include "platform/engine/tokenizer.h"

namespace engine {
namespace {

bool HasQuery(const Expr& e) {
  if (e.query) return true;
  for (const ExprPtr& arg : e.args) {
    if (arg && HasQuery(*arg)) return true;
  }
  return e.elseExpr && HasQuery(*e.elseExpr);
}

}  // namespace

bool Generator::IsSeekableLike(const Expr& e) {
  return e.kind == ExprKind::Like && !e.negated && e.args.size() == 2 && e.args[0]->kind == ExprKind::Column &&
         e.args[1]->kind != ExprKind::String && e.args[1]->kind != ExprKind::Null && IsTextTyped(*e.args[0]);
}

bool Generator::GenSeekableLike(const Expr& e, std::string& out) {
  if (!IsSeekableLike(e)) return false;
  std::string column, pattern;
  GenExpr(*e.args[0], column);
  GenExpr(*e.args[1], pattern);
  out += "((" + column + " LIKE " + pattern + ") AND " + column + " >= (__like_lo(" + pattern +
         ") COLLATE NOCASE) AND " + column + " < (__like_hi(" + pattern + ") COLLATE NOCASE))";
  return true;
}

bool Generator::SeeksBy(const Expr& e, const std::string& alias, const TableInfo& table) {
  if (e.kind == ExprKind::Like) {
    return IsSeekableLike(e) && EqualsNoCase(e.args[0]->qualifier, alias) && table.LeadsAnIndex(e.args[0]->text);
  }
  if (e.kind == ExprKind::BinaryOp && (e.text == "AND" || e.text == "OR")) {
    return SeeksBy(*e.args[0], alias, table) || SeeksBy(*e.args[1], alias, table);
  }
  return false;
}

std::string Generator::ParentDrivenJoins(const UpdateStmt& stmt, const TableRef& target) {
  std::string ctes;
  if (stmt.from.size() != 1 || stmt.from[0].get() != &target) return ctes;
  std::string outerName = target.alias.empty() ? target.name : target.alias;
  for (size_t i = 0; i < stmt.assignments.size(); ++i) {
    const Expr& value = *stmt.assignments[i].value;
    if (value.kind != ExprKind::Subquery || !value.query->core || !value.query->orderBy.empty()) continue;
    const SelectCore& core = *value.query->core;
    if (core.distinct || core.top || core.items.size() != 1 || !core.into.empty() || !core.groupBy.empty() ||
        core.having || core.from.size() != 1 || !core.where) {
      continue;
    }
    const TableRef& inner = *core.from[0];
    const Expr& item = *core.items[0].expr;
    if (inner.kind != TableRef::Kind::Table || inner.alias.empty() || EqualsNoCase(inner.alias, outerName) ||
        item.kind == ExprKind::Star || HasAggregate(item) || HasQuery(item) || HasQuery(*core.where) ||
        (stmt.where && HasQuery(*stmt.where))) {
      continue;
    }
    // Without an index to seek, the join would scan the target once per row of the subquery's
    // table: the subquery is left as it is.
    auto targetTable = RequireTable(target.name);
    size_t scopeMark = scope_.size();
    CollectSources(inner, scope_);
    if (!SeeksBy(*core.where, outerName, *targetTable)) {
      scope_.resize(scopeMark);
      continue;
    }
    // Both tables now stand side by side: an unqualified column names the subquery's table
    // when it has one of that name, as it did inside the subquery, else the target's.
    qualify_ = {{inner.alias, RequireTable(inner.name)}, {outerName, targetTable}};
    std::string name = "\"__j" + std::to_string(i) + "\"";
    std::string cte = name + " AS MATERIALIZED (SELECT ";
    AppendQuoted(cte, outerName);
    cte += ".rowid AS \"__rid\", ";
    GenExpr(item, cte);
    cte += " AS \"__v\" FROM ";
    GenTableRef(inner, cte);
    cte += " CROSS JOIN ";
    GenTableRef(target, cte);
    cte += " WHERE ";
    if (stmt.where) {
      // Kept out of the planner's reach, so that it seeks by the range instead of indexing
      // the target's filter.
      cte += "(CASE WHEN ";
      GenExpr(*stmt.where, cte);
      cte += " THEN 1 ELSE 0 END) AND ";
    }
    cte += '(';
    GenExpr(*core.where, cte);
    cte += ")), ";
    qualify_.clear();
    scope_.resize(scopeMark);
    ctes += cte;
    std::string lookup = "(SELECT __single(\"__v\") FROM " + name + " WHERE " + name + ".\"__rid\" = ";
    AppendQuoted(lookup, outerName);
    lookup += ".rowid)";
    subqueryText_[value.query.get()] = std::move(lookup);
  }
  return ctes;
}

}  // namespace engine
