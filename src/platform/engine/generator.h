// Generator: turns the syntax tree into SQLite SQL. generator.cpp holds names and queries,
// generator_expr.cpp expressions, generator_operators.cpp operators and their operands,
// generator_functions.cpp function calls (rows of function_table.h) and CAST,
// generator_dml.cpp INSERT/UPDATE/DELETE and definitions, generator_types.cpp the types of
// expressions and result columns.
//
// Each `?` keeps its batch-wide number: the marker of batch parameter i is written ?<i+1>, so
// the same bindings serve every statement of a batch. Tables are checked against the catalog
// (unknown ones raise 208). `#` tables are named per session (see catalog.h).
//
// SQL Server semantics carried by the generated SQL:
//   - text comparisons, IN, BETWEEN and CASE operands compare without regard to case;
//   - `+` concatenates texts and adds numbers (__plus decides at run time when the operand
//     types are not evident);
//   - a text (by its static type) compared with an integer (=, <, IN, BETWEEN, CASE x WHEN) is
//     converted by __to_int (245 when it is not a number); the integer side stays as written,
//     so an index on an integer column serves;
//   - +, - and * of int-typed operands (int, smallint, tinyint, int literals) are checked by
//     __int against the int range (8115); bigint operands are not;
//   - a scalar subquery is wrapped in the __single aggregate (error 512 on several rows);
//   - SUM is exact (__dsum); values written to decimal/money columns are rounded to the
//     column's scale and dates are stored in one text form;
//   - UPDATE/DELETE with FROM bind the target to the FROM source of the same name or alias;
//   - `x LIKE <expression>` carries an implied range on x that an index serves, and an UPDATE
//     whose value is a correlated subquery over such a LIKE is run as a join (generator_seek.cpp).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/ast.h"
#include "platform/engine/auto_parameters.h"
#include "platform/engine/catalog.h"
#include "platform/engine/engine.h"
#include "platform/engine/integer_conversion.h"

namespace engine {

// Whether an aggregate function appears in an expression outside of subqueries.
bool HasAggregate(const Expr& e);

// Whether the digits of an integer literal (with an optional leading '-') fit an int / a bigint.
bool IsIntLiteral(std::string_view digits);
bool IsBigIntLiteral(std::string_view digits);

// The width of an integer type (bit, tinyint, smallint, int, bigint) as __to_int takes it.
IntegerWidth WidthOf(const SqlType& type);

struct SqlText {
  std::string sql;
  std::vector<int> params;  // batch parameter positions that the SQL binds
  std::vector<int> dateLiterals;  // lifted literal slots compared with a date (bound in date form)
};

class Generator {
 public:
  Generator(Catalog& catalog, int sessionId) : catalog_(catalog), sessionId_(sessionId) {}

  // Markers after the batch's `?` ones: variable slot v is written ?<parameterCount + v + 1>,
  // session value k (see SessionValueIndex) ?<parameterCount + variableCount + k + 1>, and
  // lifted literal slot l (auto_parameters.h) ?<parameterCount + variableCount +
  // kSessionValueCount + l + 1>.
  void SetMarkers(int parameterCount, int variableCount) {
    parameterCount_ = parameterCount;
    variableCount_ = variableCount;
  }
  // @@IDENTITY 0, @@ROWCOUNT 1, @@TRANCOUNT 2, @@SPID 3, the session's transaction isolation
  // level 4 (kIsolationLevelValue, as sys.dm_exec_sessions numbers it); -1 for others.
  static int SessionValueIndex(std::string_view name);
  static constexpr int kSessionValueCount = 5;
  static constexpr int kIsolationLevelValue = 4;

  static bool IsTempName(std::string_view name) { return !name.empty() && name[0] == '#'; }
  // The SQLite name of a table ("#x~3" for a temporary table of session 3).
  std::string PhysicalName(std::string_view name) const;
  // The table as SQLite SQL names it: "name" or temp."#x~3".
  std::string TableSql(std::string_view name) const;
  std::shared_ptr<const TableInfo> FindTable(std::string_view name);
  std::shared_ptr<const TableInfo> RequireTable(std::string_view name);

  SqlText Select(const Query& query);
  SqlText Condition(const Expr& condition);  // SELECT CASE WHEN cond THEN 1 ELSE 0 END
  SqlText Scalar(const Expr& value);         // SELECT value
  // INSERT; sets `explicitIdentity` when the statement writes the identity column.
  SqlText Insert(const InsertStmt& stmt, bool& explicitIdentity);
  SqlText Update(const UpdateStmt& stmt);
  SqlText Delete(const DeleteStmt& stmt);
  // How a column takes part in its table's key.
  struct ColumnOptions {
    bool keyColumn = false;      // part of the primary key: NOT NULL
    bool rowidIdentity = false;  // identity that is the whole key: SQLite's own row id
    bool emitPrimaryKey = false; // the column alone is the key
  };
  // The column definition as SQLite declares it (type, collation, NOT NULL, DEFAULT, length check).
  std::string ColumnSql(const ColumnDef& column, const ColumnOptions& options);
  // CREATE INDEX / CREATE VIEW.
  std::string CreateIndex(const CreateIndexStmt& stmt);
  std::string CreateView(const CreateViewStmt& stmt);

  // The type SQL Server gives an expression where it is evident from the expression alone.
  static SqlType InferType(const Expr& expr);
  // The types of a query's result columns as far as they can be told from the tables and
  // expressions (Unknown elsewhere).
  std::vector<SqlType> ResultTypes(const Query& query);
  // The same with the columns' names; `*` and `t.*` expand to the columns of their sources.
  std::vector<std::pair<std::string, SqlType>> ResultColumns(const Query& query);

 private:
  friend struct FunctionCall;  // function emitters write their arguments with GenExpr

  void Begin() {
    params_.clear();
    dateLiterals_.clear();
    scope_.clear();
    qualify_.clear();
    subqueryText_.clear();
  }
  // Whether a literal was lifted into a parameter, and its marker.
  static bool IsLifted(const Expr& e) { return IsLiftedLiteral(e); }
  void GenLiftedMarker(const Expr& e, std::string& out);
  SqlText Finish(std::string sql);

  void GenQuery(const Query& query, std::string& out);
  void GenCore(const SelectCore& core, const std::vector<OrderItem>* orderBy, std::string& out,
               const std::vector<SqlType>* writeTypes = nullptr);
  void GenFrom(const std::vector<TableRefPtr>& from, std::string& out);
  void GenTableRef(const TableRef& ref, std::string& out);
  void GenExpr(const Expr& expr, std::string& out);
  void GenBinaryOp(const Expr& expr, std::string& out);
  // open, a, middle, b, close: two operands written into an operator or a call around them.
  void GenPair(std::string_view open, const Expr& a, std::string_view middle, const Expr& b,
               std::string_view close, std::string& out);
  // A run of AND or OR, written flat.
  void GenLogicalRun(const Expr& expr, std::string& out);
  // Whether an expression is +, - or * of two integer-typed operands.
  bool IsIntegerStep(const Expr& expr);
  // A left-deep chain of two or more integer steps as one __ichain call (so long chains do not
  // nest a function call per step); false, writing nothing, for other expressions.
  bool GenIntegerChain(const Expr& expr, std::string& out);
  void GenFunction(const Expr& expr, std::string& out);
  void GenCast(const Expr& inner, const SqlType& type, std::string& out);
  // `expr` as a decimal/numeric of `type`: rounded to its scale, 8115 beyond its precision.
  void GenRounded(const Expr& expr, const SqlType& type, std::string& out);
  void GenScalarSubquery(const Query& query, std::string& out);
  // LIKE seeks (generator_seek.cpp). Whether `like` is `text column LIKE non-literal pattern`
  // without ESCAPE, and writes it with its implied range; whether a condition has one, under
  // AND/OR on a column of `alias` that leads an index of `table`.
  bool IsSeekableLike(const Expr& like);
  bool GenSeekableLike(const Expr& like, std::string& out);
  bool SeeksBy(const Expr& condition, const std::string& alias, const TableInfo& table);
  // UPDATE with the target as the only FROM source: for each value that is a correlated
  // subquery over a seekable LIKE, the CTE of its matches ("__j<i>" AS MATERIALIZED (...), )
  // and the lookup that replaces the subquery (in subqueryText_). Empty when none qualifies.
  std::string ParentDrivenJoins(const UpdateStmt& stmt, const TableRef& target);
  // The left side of a comparison with `partner` (nullptr: IN, BETWEEN), made to compare
  // texts without regard to case.
  void GenComparand(const Expr& expr, const Expr* partner, std::string& out);
  // Whether an expression is a datetime by the sources in scope; a comparison partner of it
  // is brought to the stored date form (literals now, parameters and variables by __dt).
  bool IsDateTyped(const Expr& expr);
  // Whether an operand has the int result type (int, smallint, tinyint or an int literal):
  // arithmetic of two such operands is checked against the int range.
  bool IsIntRanked(const Expr& expr);
  // Static type tests of an operand by the sources in scope (false when unknown, e.g. `?`).
  bool IsTextTyped(const Expr& expr);
  bool IsIntegerTyped(const Expr& expr);
  // Whether `text` is a text compared with the integer `number`, so it converts to an integer.
  bool IsTextAgainstInteger(const Expr& text, const Expr& number);
  // `expr`, converted to an integer by __to_int when `convert` (245 when it is not a number).
  void GenAsInteger(const Expr& expr, bool convert, std::string& out);
  void GenDateOperand(const Expr& expr, std::string& out);
  // Views over one table (see TableInfo::updatableSelect): 4403/4405 for other views.
  static Error ViewNotUpdatable(const TableInfo& view, std::string_view name);
  std::shared_ptr<const TableInfo> UpdatableBase(const TableInfo& view, std::string_view name);
  // The index in `base` of the view's column `column`; 4406 when the view computes it.
  static int BaseIndex(const TableInfo& view, const TableInfo& base, size_t column, std::string_view name);
  // "(<the view's rows with __rowid>) AS name", with the view's columns in scope.
  void GenViewSource(const TableInfo& view, std::string_view name, std::string& out);
  SqlText UpdateView(const UpdateStmt& stmt, const TableInfo& view);
  // A value written to a column of `type`: rounded, date-normalised, converted to an integer
  // type (integer_conversion.h), or unchanged.
  void GenWriteValue(const Expr& expr, const SqlType& type, std::string& out);
  // A value written to a column of the integer `type`: literals converted now, integers no
  // wider than the type as they are, others through __to_int(x, width).
  void GenIntegerWrite(const Expr& expr, const SqlType& type, std::string& out);
  struct Source {
    std::string name;                        // alias, or table name
    std::vector<std::pair<std::string, SqlType>> columns;
  };
  // Restores the scope when a statement's generation ends, also by an error.
  class ScopeGuard {
   public:
    explicit ScopeGuard(std::vector<Source>& scope) : scope_(scope), mark_(scope.size()) {}
    ~ScopeGuard() { scope_.resize(mark_); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

   private:
    std::vector<Source>& scope_;
    size_t mark_;
  };
  void CollectSources(const TableRef& ref, std::vector<Source>& sources);
  SqlType TypeIn(const Expr& expr, const std::vector<Source>& sources);
  // UPDATE/DELETE ... FROM: the FROM source that the target names, or nullptr.
  const TableRef* FindTarget(const std::vector<TableRefPtr>& from, std::string_view target) const;

  Catalog& catalog_;
  int sessionId_;
  std::vector<int> params_;
  std::vector<int> dateLiterals_;
  const SelectCore* aliasCore_ = nullptr;
  std::vector<Source> scope_;  // sources of the queries being generated, innermost last
  // While set, an unqualified column gets the alias of the first of these tables that has it.
  std::vector<std::pair<std::string, std::shared_ptr<const TableInfo>>> qualify_;
  // Scalar subqueries written as the given text instead (ParentDrivenJoins).
  std::unordered_map<const Query*, std::string> subqueryText_;
  int parameterCount_ = 0;
  int variableCount_ = 0;  // its first item is named "__v" (scalar subqueries)
};

// Appends "name" with embedded quotes doubled.
void AppendQuoted(std::string& out, std::string_view name);
// Appends 'text' with embedded apostrophes doubled.
void AppendStringLiteral(std::string& out, std::string_view text);

}  // namespace engine
