/*
 * Turns parsed INSERT, UPDATE, DELETE, column, index and view statements into SQLite text. Every
 * value written to a column passes through GenWriteValue, which picks by the column's type between
 * the literal as written, a lifted parameter marker, or a conversion (__to_int, GenRounded, __dt).
 * An UPDATE or DELETE whose target is one of its FROM sources, and an UPDATE through a view over
 * one table, find their rows by rowid in a subquery or a materialized CTE and join back to the
 * table. The statement methods start with Begin, and most end with Finish. Names resolve against
 * the shared scope_ stack, which a ScopeGuard restores on return. Views map to their base table
 * through UpdatableBase and BaseIndex.
 */
#include "platform/engine/generator.h"

#include <algorithm>
#include <cstdlib>

#include "platform/automation/numeric_text.h"
#include "platform/engine/errors.h"
#include "platform/engine/functions.h"
#include "platform/engine/integer_conversion.h"
#include "platform/engine/tokenizer.h"

namespace engine {

namespace {

// Whether a numeric literal goes into a decimal(precision, scale) value as it is written: it has
// at most precision - scale digits before the point and at most scale after it. A literal
// without an exponent is judged by its digits as written, which its lifted class keeps
// (auto_parameters.h), so every value of the class is written alike; one with an exponent is
// never lifted and is judged by its value. Other literals go through __dec, which rounds them
// and raises 8115 for those too large.
bool WritesAsItStands(const std::string& text, const SqlType& type) {
  // A text that does not parse as a decimal returns false and goes to the rounding path.
  const auto value = automation::internal::ParseDecimalText(text, automation::internal::kSqlNumbers);
  if (!value) return false;
  int before = 0;
  int after = 0;
  // Without an exponent the characters are counted as written, so trailing zeros count. For
  // example, "-12.50" gives sign 1, point 3, before 2 and after 2, which fits decimal(4,2).
  // "12.500" has after 3, so it goes to the rounding path.
  if (text.find_first_of("eE") == std::string::npos) {
    const size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // With no point, find gives npos, and min turns it into the length: "123" gives point 3,
    // before 3 and after 0.
    const size_t point = std::min(text.find('.'), text.size());
    before = static_cast<int>(point - sign);
    after = point < text.size() ? static_cast<int>(text.size() - point - 1) : 0;
  } else if (!value->digits.empty()) {
    // With an exponent the counts come from the parsed digits and exponent. For example, three
    // digits with exponent -1 give before 2 and after 1. With no digits both counts stay 0, so the
    // literal fits any type.
    before = std::max(0, static_cast<int>(value->digits.size()) + value->exponent);
    after = std::max(0, -value->exponent);
  }
  // precision - scale is the number of digits allowed before the point. For decimal(5,2) that is
  // 3.
  return before <= type.precision - type.scale && after <= type.scale;
}

// The SET list and FROM clause of an UPDATE that takes its values from the CTE "__u": column i
// gets "__u"."__v<i>" of the row whose "__rid" is the target row's rowid.
void AppendSetFromRows(const std::vector<const ColumnInfo*>& columns, std::string& out) {
  // Column i must line up with the i-th value the CTE selects as "__v<i>", so callers pass columns
  // in assignment order.
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    AppendQuoted(out, columns[i]->name);
    out += " = \"__u\".\"__v" + std::to_string(i) + "\"";
  }
  // The caller aliases the target "__t". Target rows with no matching "__rid" in "__u" are left
  // unchanged.
  out += " FROM \"__u\" WHERE \"__u\".\"__rid\" = \"__t\".rowid";
}

// Whether every integer literal of the class of `text` (its digit count and sign, whether it
// fits an int; see auto_parameters.h) fits the integer type of `width`.
bool ClassFits(std::string_view text, IntegerWidth width) {
  // Only a leading '-' is taken off the digit count.
  bool negative = !text.empty() && text[0] == '-';
  size_t digits = text.size() - (negative ? 1 : 0);
  switch (width) {
    case IntegerWidth::Bit: return false;
    // Two digits reach at most 99, so every such non-negative literal fits. A three-digit literal
    // such as 300 might not.
    case IntegerWidth::TinyInt: return !negative && digits <= 2;
    // Four digits of either sign reach at most 9999, which is inside smallint.
    case IntegerWidth::SmallInt: return digits <= 4;
    case IntegerWidth::Int: return IsIntLiteral(text);
    case IntegerWidth::BigInt: break;
  }
  return IsBigIntLiteral(text);
}

}  // namespace

// Chooses one of three ways to write an integer column value: convert a plain literal now, pass a
// lifted literal unchanged when its whole class fits, or wrap the expression in __to_int to
// convert it at run time.
void Generator::GenIntegerWrite(const Expr& expr, const SqlType& type, std::string& out) {
  IntegerWidth width = WidthOf(type);
  // A literal that is not lifted is converted while generating, so any range error is raised
  // before the statement runs.
  if (expr.kind == ExprKind::Integer && !IsLifted(expr)) {
    // A literal is converted here; one beyond bigint is numeric, nonzero for bit.
    IntegerConversion converted = IsBigIntLiteral(expr.text)
                                      ? IntegerFromInteger(std::strtoll(expr.text.c_str(), nullptr, 10), width)
                                      : IntegerFromReal(std::strtod(expr.text.c_str(), nullptr), width);
    // A nonzero native holds the error number that the conversion reported.
    if (converted.native != 0) throw MakeError(converted.native, converted.message);
    out += std::to_string(converted.value);
    return;
  }
  // A lifted literal whose class does not fit falls through to __to_int, because some values of
  // that class might overflow.
  if (expr.kind == ExprKind::Integer && ClassFits(expr.text, width)) {
    GenLiftedMarker(expr, out);
    return;
  }
  // A column of an integer type no wider than the target's (bit only into bit) is written as it is.
  SqlType source = expr.kind == ExprKind::Column ? TypeIn(expr, scope_) : SqlType{};
  // Widths are compared by their enum values, so this test depends on IntegerWidth being declared
  // from narrow to wide.
  if (source.IsInteger() && (width == IntegerWidth::Bit ? source.base == BaseType::Bit
                                                          : static_cast<int>(WidthOf(source)) <= static_cast<int>(width))) {
    GenExpr(expr, out);
    return;
  }
  out += "__to_int(";
  GenExpr(expr, out);
  // The target width is passed to __to_int as its enum number.
  out += ", " + std::to_string(static_cast<int>(width)) + ")";
}

// Writes expr as a value for a column of the given type, converting it to that type where needed.
void Generator::GenWriteValue(const Expr& expr, const SqlType& type, std::string& out) {
  // NULL is written as is for every type.
  if (expr.kind == ExprKind::Null) {
    out += "NULL";
    return;
  }
  if (type.IsExactNumeric()) {
    if ((expr.kind == ExprKind::Integer || expr.kind == ExprKind::Float) &&
        WritesAsItStands(expr.text, type)) {
      // A lifted literal's class settles that: its value goes unchanged.
      if (IsLifted(expr)) {
        GenLiftedMarker(expr, out);
      } else {
        out += expr.text;
      }
      return;
    }
    // Other exact-numeric values, and literals too long for the type, go through GenRounded.
    GenRounded(expr, type, out);
    return;
  }
  if (type.IsInteger()) {
    GenIntegerWrite(expr, type, out);
    return;
  }
  if (type.IsDateTime()) {
    // A date string literal that is not lifted is put in canonical form while generating, so a bad
    // date raises 241 at once.
    if (expr.kind == ExprKind::String && !IsLifted(expr)) {
      std::string canonical;
      if (!CanonicalDateText(expr.text, canonical)) {
        throw MakeError(241, "Conversion failed when converting date and/or time from character string.");
      }
      AppendStringLiteral(out, canonical);
      return;
    }
    // Any other date or time value is converted at run time by __dt.
    out += "__dt(";
    GenExpr(expr, out);
    out += ')';
    return;
  }
  // Other types are written without conversion.
  GenExpr(expr, out);
}

// ---- data changes ----

SqlText Generator::Insert(const InsertStmt& stmt, bool& explicitIdentity) {
  // explicitIdentity tells the caller whether an identity column was named in the column list.
  Begin();
  explicitIdentity = false;
  auto info = RequireTable(stmt.table);
  // Through a view over one table, the columns named are the table's columns it shows.
  std::shared_ptr<const TableInfo> view;
  if (info->view) {
    view = info;
    info = UpdatableBase(*view, stmt.table);
  }
  std::string out = "INSERT INTO ";
  // Temporary names are kept as written. Other tables use their physical name.
  out += TableSql(IsTempName(stmt.table) ? stmt.table : info->physical);
  if (stmt.defaultValues) {
    out += " DEFAULT VALUES";
    return Finish(std::move(out));
  }
  std::vector<int> columns;
  if (view) {
    // Through a view with no column list, every column the view shows is used. A derived column
    // raises 4406 in BaseIndex, and a rowversion column raises 273.
    std::vector<std::string> names = stmt.columns;
    if (names.empty()) {
      for (const ColumnInfo& column : view->columns) names.push_back(column.name);
    }
    for (const std::string& name : names) {
      int index = view->Find(name);
      if (index < 0) throw InvalidColumn(name);
      columns.push_back(BaseIndex(*view, *info, static_cast<size_t>(index), stmt.table));
      const ColumnInfo& column = info->columns[static_cast<size_t>(columns.back())];
      if (column.identity) explicitIdentity = true;
      if (column.rowversion) throw MakeError(273, "Cannot insert an explicit value into a timestamp column.");
    }
  } else if (stmt.columns.empty()) {
    // With no column list, identity and rowversion columns are left for the table to fill.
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
        // Too many values raise 110 and too few raise 109. For example, a row of 3 values for 2
        // columns raises 110.
        throw MakeError(row.size() > columns.size() ? 110 : 109,
                        row.size() > columns.size()
                            ? "There are fewer columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement."
                            : "There are more columns in the INSERT statement than values specified in the VALUES clause. The number of values in the VALUES clause must match the number of columns specified in the INSERT statement.");
      }
      if (r) out += ", ";
      out += '(';
      for (size_t i = 0; i < row.size(); ++i) {
        if (i) out += ", ";
        // types[i] is the type of the i-th listed column, so each value converts to the type of
        // its own column.
        GenWriteValue(*row[i], types[i], out);
      }
      out += ')';
    }
    return Finish(std::move(out));
  }
  const Query& query = *stmt.query;
  // A single SELECT core without * can convert its items itself. Once * appears, the item count is
  // not known here.
  bool plainCore = query.core != nullptr;
  if (plainCore) {
    for (const SelectItem& item : query.core->items) {
      if (item.expr->kind == ExprKind::Star) plainCore = false;
    }
    if (plainCore && query.core->items.size() != columns.size()) {
      throw MakeError(120, "The select list for the INSERT statement contains " +
                               std::string(query.core->items.size() < columns.size() ? "fewer" : "more") +
                               " items than the insert list. The number of SELECT values must match the number of INSERT columns.");
    }
  }
  if (plainCore) {
    // GenCore gets the column types so it can convert each select item.
    GenCore(*query.core, &query.orderBy, out, &types);
    return Finish(std::move(out));
  }
  // Other queries (UNION, *) are read through a CTE that names their columns by position, so
  // that each value still converts to the type of its column.
  std::string cte = "WITH \"__s\"(";
  Source rows;
  rows.name = "__s";
  std::vector<Expr> values(types.size());
  for (size_t i = 0; i < types.size(); ++i) {
    values[i].kind = ExprKind::Column;
    values[i].text = "__c" + std::to_string(i);
    if (i) cte += ", ";
    AppendQuoted(cte, values[i].text);
    rows.columns.emplace_back(values[i].text, SqlType{});
  }
  cte += ") AS (";
  GenQuery(query, cte);
  cte += ") ";
  // The WITH clause has to come before INSERT INTO, so it is inserted at the front.
  out.insert(0, cte);
  // "__s" is pushed so that the "__c<i>" references resolve. The guard pops it when the method
  // returns.
  ScopeGuard guard(scope_);
  scope_.push_back(std::move(rows));
  out += "SELECT ";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    GenWriteValue(values[i], types[i], out);
  }
  out += " FROM \"__s\"";
  return Finish(std::move(out));
}

// Finds the FROM source that an UPDATE or DELETE target names, or returns nullptr.
const TableRef* Generator::FindTarget(const std::vector<TableRefPtr>& from, std::string_view target) const {
  std::vector<const TableRef*> tables;
  std::vector<const TableRef*> stack;
  for (const auto& ref : from) stack.push_back(ref.get());
  // The joins are flattened depth first. Right is pushed before left so that sources come out in
  // written order.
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
    // A matching alias wins first, whatever kind of source carries it.
    if (!ref->alias.empty() && EqualsNoCase(ref->alias, target)) return ref;
  }
  const TableRef* found = nullptr;
  int count = 0;
  for (const TableRef* ref : tables) {
    if (ref->kind == TableRef::Kind::Table && EqualsNoCase(ref->name, target)) {
      found = ref;
      ++count;
    }
  }
  // A bare table name counts only if exactly one table source has it. No match, or two, gives
  // nullptr.
  return count == 1 ? found : nullptr;
}

SqlText Generator::Update(const UpdateStmt& stmt) {
  Begin();
  ScopeGuard guard(scope_);
  // The FROM sources go into scope_ so that assignments and WHERE can name their columns.
  for (const TableRefPtr& ref : stmt.from) CollectSources(*ref, scope_);
  const TableRef* source = stmt.from.empty() ? nullptr : FindTarget(stmt.from, stmt.target);
  // A target that names a derived table or another non-table source raises 4421.
  if (source && source->kind != TableRef::Kind::Table) {
    throw MakeError(4421, "Derived table '" + stmt.target + "' is not updatable.");
  }
  std::string table = source ? source->name : stmt.target;
  auto info = RequireTable(table);
  if (info->view) {
    // A view can be updated only without FROM, through UpdateView.
    if (source) throw ViewNotUpdatable(*info, table);
    return UpdateView(stmt, *info);
  }
  if (!source) {
    // With no source for the target, its columns are pushed so that unqualified names resolve to
    // them.
    Source target;
    target.name = stmt.target;
    for (const ColumnInfo& column : info->columns) target.columns.emplace_back(column.name, column.type);
    scope_.push_back(std::move(target));
  }
  std::vector<const ColumnInfo*> columns;
  for (const Assignment& a : stmt.assignments) {
    int index = info->Find(a.column);
    if (index < 0) throw InvalidColumn(a.column);
    // A rowversion column cannot be assigned (272).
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
    // Here the target is not one of the FROM sources, so a plain UPDATE ... FROM is written.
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
  // The target is referred to by its alias in FROM, or by its name when it has no alias.
  AppendQuoted(name, source->alias.empty() ? source->name : source->alias);
  std::string cte = "WITH " + ParentDrivenJoins(stmt, *source) + "\"__u\" AS MATERIALIZED (SELECT " + name +
                    ".rowid AS \"__rid\"";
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
  // The CTE goes in front of the UPDATE text built so far.
  out.insert(0, cte);
  // "__t" is the alias that AppendSetFromRows joins on.
  out += " AS \"__t\" SET ";
  AppendSetFromRows(columns, out);
  return Finish(std::move(out));
}

SqlText Generator::Delete(const DeleteStmt& stmt) {
  Begin();
  ScopeGuard guard(scope_);
  for (const TableRefPtr& ref : stmt.from) CollectSources(*ref, scope_);
  const TableRef* source = stmt.from.empty() ? nullptr : FindTarget(stmt.from, stmt.target);
  std::string table = source ? source->name : stmt.target;
  // A derived table as the target raises 4421, just as in Update.
  if (source && source->kind != TableRef::Kind::Table) {
    throw MakeError(4421, "Derived table '" + stmt.target + "' is not updatable.");
  }
  auto info = RequireTable(table);
  if (info->view) {
    // A view over one table: the table's rows that the view shows and the condition selects.
    if (!stmt.from.empty()) throw ViewNotUpdatable(*info, table);
    auto base = UpdatableBase(*info, table);
    // The view's updatable select exposes the base rowid as "__rowid". GenViewSource pushes the
    // view's columns, so WHERE resolves against the view, and the guard pops them.
    std::string out = "DELETE FROM " + TableSql(base->physical) + " WHERE rowid IN (SELECT \"__rowid\" FROM ";
    GenViewSource(*info, table, out);
    if (stmt.where) {
      out += " WHERE ";
      GenExpr(*stmt.where, out);
    }
    out += ')';
    return Finish(std::move(out));
  }
  std::string out = "DELETE FROM ";
  out += TableSql(IsTempName(table) ? table : info->physical);
  if (stmt.from.empty()) {
    if (stmt.where) {
      out += " WHERE ";
      GenExpr(*stmt.where, out);
    }
    return Finish(std::move(out));
  }
  // A target found in FROM is matched by rowid. Otherwise, a target row is deleted when the FROM
  // and its WHERE give any row for it.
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
  // Builds one column's SQLite definition: its name, type, collation, constraints, default and
  // length check.
  Begin();
  std::string out;
  AppendQuoted(out, column.name);
  out += ' ';
  if (options.rowidIdentity) {
    // A rowid identity replaces the declared type altogether.
    out += "INTEGER PRIMARY KEY AUTOINCREMENT";
  } else {
    // SQLite's type names take numbers only: (max) is declared as (-1), which reads back as max.
    std::string declared = column.type.ToString();
    // For example, nvarchar(max) is declared as nvarchar(-1).
    if (column.type.length == -1 && declared.ends_with("(max)")) declared.replace(declared.size() - 5, 5, "(-1)");
    out += declared;
  }
  // Text columns compare without regard to case, like the text literals that GenExpr writes.
  if (column.type.IsText()) out += " COLLATE NOCASE";
  // A key column is NOT NULL unless NULL was written explicitly. An identity column never gets NOT
  // NULL here.
  if ((column.notNull || (options.keyColumn && !column.explicitNull)) && !column.identity) out += " NOT NULL";
  if (options.emitPrimaryKey && !options.rowidIdentity) out += " PRIMARY KEY";
  if (column.unique) out += " UNIQUE";
  if (column.defaultValue) {
    out += " DEFAULT (";
    GenExpr(*column.defaultValue, out);
    out += ')';
  }
  // A length above 0 leaves out (max), which is -1.
  bool bounded = (column.type.base == BaseType::Char || column.type.base == BaseType::VarChar ||
                  column.type.base == BaseType::NChar || column.type.base == BaseType::NVarChar ||
                  column.type.base == BaseType::Binary || column.type.base == BaseType::VarBinary) &&
                 column.type.length > 0;
  if (bounded) {
    // The constraint names its column, so that a length error can say which column it was.
    out += " CONSTRAINT ";
    // For example, varchar(10) column "c" gets CONSTRAINT "__len:c" CHECK(length("c") <= 10).
    AppendQuoted(out, "__len:" + column.name);
    out += " CHECK(length(";
    AppendQuoted(out, column.name);
    out += ") <= " + std::to_string(column.type.length) + ")";
  }
  // A parameter marker generated here (a non-empty params_) has no value to bind in a definition,
  // so it raises a syntax error.
  if (!params_.empty()) throw SyntaxError("?");
  return out;
}

std::string Generator::CreateIndex(const CreateIndexStmt& stmt) {
  Begin();
  auto info = RequireTable(stmt.table);
  std::string out = stmt.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ";
  // An index on a temporary table goes in the temp schema.
  if (info->temp) out += "temp.";
  // The index name is prefixed with the table's physical name: index "ix" on physical table "t"
  // becomes "t~ix".
  AppendQuoted(out, info->physical + "~" + stmt.name);
  out += " ON ";
  AppendQuoted(out, info->physical);
  out += " (";
  for (size_t i = 0; i < stmt.columns.size(); ++i) {
    if (i) out += ", ";
    // Each column must exist in the table (InvalidColumn otherwise) and is written as named.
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
  // As in ColumnSql, a view body cannot carry parameter markers.
  if (!params_.empty()) throw SyntaxError("?");
  return out;
}

// ---- views over one table ----

Error Generator::ViewNotUpdatable(const TableInfo& view, std::string_view name) {
  std::string user(name);
  // 4403 selects the message for aggregates, DISTINCT or GROUP BY. Any other value gives 4405.
  if (view.notUpdatable == 4403) {
    return MakeError(4403, "Cannot update the view or function '" + user +
                               "' because it contains aggregates, or a DISTINCT or GROUP BY clause, or PIVOT or "
                               "UNPIVOT operator.");
  }
  return MakeError(4405, "View or function '" + user +
                             "' is not updatable because the modification affects multiple base tables.");
}

std::shared_ptr<const TableInfo> Generator::UpdatableBase(const TableInfo& view, std::string_view name) {
  // An empty updatableSelect marks a view that cannot be written through.
  if (view.updatableSelect.empty()) throw ViewNotUpdatable(view, name);
  return RequireTable(view.baseTable);
}

int Generator::BaseIndex(const TableInfo& view, const TableInfo& base, size_t column, std::string_view name) {
  // A view column with no base column, or one the base table lacks, raises 4406.
  int index = view.columns[column].baseColumn.empty() ? -1 : base.Find(view.columns[column].baseColumn);
  if (index < 0) {
    throw MakeError(4406, "Update or insert of view or function '" + std::string(name) +
                              "' failed because it contains a derived or constant field.");
  }
  return index;
}

// Appends the view's updatable select as an aliased derived table and pushes the view's columns
// onto scope_. Callers (Update, Delete) hold a ScopeGuard that pops them.
void Generator::GenViewSource(const TableInfo& view, std::string_view name, std::string& out) {
  out += '(';
  out += view.updatableSelect;
  out += ") AS ";
  AppendQuoted(out, name);
  Source source;
  source.name = std::string(name);
  for (const ColumnInfo& column : view.columns) source.columns.emplace_back(column.name, column.type);
  scope_.push_back(std::move(source));
}

SqlText Generator::UpdateView(const UpdateStmt& stmt, const TableInfo& view) {
  // The new values are computed over the view's rows (with the table's rowid) and joined back
  // to the table by rowid, as an UPDATE ... FROM is.
  auto base = UpdatableBase(view, stmt.target);
  // Assignments name view columns, which are mapped to base columns so that their types and
  // rowversion flags come from the table.
  std::vector<const ColumnInfo*> columns;
  for (const Assignment& a : stmt.assignments) {
    int index = view.Find(a.column);
    if (index < 0) throw InvalidColumn(a.column);
    const ColumnInfo& column = base->columns[static_cast<size_t>(BaseIndex(view, *base, static_cast<size_t>(index), stmt.target))];
    if (column.rowversion) throw MakeError(272, "Cannot update a timestamp column.");
    columns.push_back(&column);
  }
  // "__rowid" comes from the view's updatable select and becomes the join key "__rid".
  std::string out = "WITH \"__u\" AS MATERIALIZED (SELECT \"__rowid\" AS \"__rid\"";
  std::string from;
  // The source is generated into its own string before the values, so the view's columns are in
  // scope while the values and WHERE are written. It is appended after the select list.
  GenViewSource(view, stmt.target, from);
  for (size_t i = 0; i < columns.size(); ++i) {
    out += ", ";
    GenWriteValue(*stmt.assignments[i].value, columns[i]->type, out);
    out += " AS \"__v" + std::to_string(i) + "\"";
  }
  out += " FROM " + from;
  if (stmt.where) {
    out += " WHERE ";
    GenExpr(*stmt.where, out);
  }
  // The update is keyed on the base table's rowid only, so base rows that the view does not select
  // stay unchanged.
  out += ") UPDATE " + TableSql(base->physical) + " AS \"__t\" SET ";
  AppendSetFromRows(columns, out);
  return Finish(std::move(out));
}

}  // namespace engine
