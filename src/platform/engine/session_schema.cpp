#include "platform/engine/session_impl.h"

#include <sqlite3.h>

#include "platform/automation/error.h"
#include "platform/engine/parser.h"
#include "platform/engine/procedures.h"
#include "platform/engine/tokenizer.h"
#include "platform/engine/values.h"

#include <algorithm>

namespace engine {

void SessionImpl::CreateTable(const CreateTableStmt& create) {
  if (generator_.FindTable(create.table)) {
    throw MakeError(2714, "There is already an object named '" + create.table + "' in the database.");
  }
  bool temp = Generator::IsTempName(create.table);
  std::string physical = generator_.PhysicalName(create.table);
  std::string table = generator_.TableSql(create.table);
  std::string schema = temp ? "temp." : "main.";
  std::string physicalLiteral;
  AppendStringLiteral(physicalLiteral, physical);

  const ColumnDef* identity = nullptr;
  const ColumnDef* rowversion = nullptr;
  for (const ColumnDef& column : create.columns) {
    if (column.identity) {
      if (identity) {
        throw MakeError(2744, "Multiple identity columns specified for table '" + create.table +
                                  "'. Only one identity column per table is allowed.");
      }
      identity = &column;
    }
    if (column.type.base == BaseType::RowVersion) rowversion = &column;
  }
  auto inPrimaryKey = [&](const ColumnDef& column) {
    if (column.primaryKey) return true;
    return std::any_of(create.primaryKey.begin(), create.primaryKey.end(),
                       [&](const std::string& name) { return EqualsNoCase(name, column.name); });
  };
  bool singleKey = create.primaryKey.size() + std::count_if(create.columns.begin(), create.columns.end(),
                                                            [](const ColumnDef& c) { return c.primaryKey; }) == 1;
  bool rowidIdentity = identity && identity->type.IsInteger() && singleKey && inPrimaryKey(*identity) &&
                       identity->identityIncrement == 1;

  std::string sql = "CREATE TABLE " + table + " (";
  for (size_t i = 0; i < create.columns.size(); ++i) {
    const ColumnDef& column = create.columns[i];
    if (i) sql += ", ";
    Generator::ColumnOptions options;
    options.keyColumn = inPrimaryKey(column);
    options.rowidIdentity = &column == identity && rowidIdentity;
    options.emitPrimaryKey = column.primaryKey && create.primaryKey.empty();
    sql += generator_.ColumnSql(column, options);
  }
  if (!create.primaryKey.empty() && !(rowidIdentity && create.primaryKey.size() == 1)) {
    sql += ", PRIMARY KEY (";
    for (size_t i = 0; i < create.primaryKey.size(); ++i) {
      if (i) sql += ", ";
      AppendQuoted(sql, create.primaryKey[i]);
    }
    sql += ')';
  }
  for (const auto& unique : create.uniques) {
    sql += ", UNIQUE (";
    for (size_t i = 0; i < unique.size(); ++i) {
      if (i) sql += ", ";
      AppendQuoted(sql, unique[i]);
    }
    sql += ')';
  }
  sql += ')';

  SchemaChange([&] {
    database_->Exec(sql);
    if (identity) {
      database_->ResetIdentity(ToLowerAscii(physical), temp);
      std::string typeText;
      AppendStringLiteral(typeText, identity->type.ToString());
      std::string column;
      AppendStringLiteral(column, identity->name);
      int64_t start = identity->identitySeed - identity->identityIncrement;
      database_->Exec("INSERT OR REPLACE INTO " + schema + "\"__identity\" (tbl, col, type, seed, incr, cur) VALUES (" +
                      physicalLiteral + ", " + column + ", " + typeText + ", " +
                      std::to_string(identity->identitySeed) + ", " + std::to_string(identity->identityIncrement) +
                      ", " + std::to_string(start) + ")");
      if (rowidIdentity) {
        database_->Exec("INSERT INTO " + schema + "sqlite_sequence (name, seq) VALUES (" + physicalLiteral + ", " +
                        std::to_string(start) + ")");
      } else {
        std::string name;
        AppendQuoted(name, identity->name);
        std::string trigger = std::string("CREATE ") + (temp ? "TEMP " : "") + "TRIGGER ";
        AppendQuoted(trigger, "__ident~" + physical);
        trigger += " AFTER INSERT ON ";
        AppendQuoted(trigger, physical);
        trigger += " FOR EACH ROW BEGIN UPDATE \"__identity\" SET cur = CASE WHEN NEW." + name +
                   " IS NULL THEN cur + incr WHEN (incr > 0 AND NEW." + name + " > cur) OR (incr < 0 AND NEW." +
                   name + " < cur) THEN NEW." + name + " ELSE cur END WHERE tbl = " + physicalLiteral + "; UPDATE ";
        AppendQuoted(trigger, physical);
        trigger += " SET " + name + " = (SELECT cur FROM \"__identity\" WHERE tbl = " + physicalLiteral +
                   ") WHERE rowid = NEW.rowid AND NEW." + name + " IS NULL; END";
        database_->Exec(trigger);
      }
    }
    if (rowversion && !temp) {
      std::string rv;
      AppendQuoted(rv, rowversion->name);
      std::string body = " FOR EACH ROW BEGIN UPDATE \"__rowversion\" SET v = v + 1; UPDATE ";
      AppendQuoted(body, physical);
      body += " SET " + rv + " = __rv((SELECT v FROM \"__rowversion\")) WHERE rowid = NEW.rowid; END";
      std::string insertTrigger = "CREATE TRIGGER ";
      AppendQuoted(insertTrigger, "__rvi~" + physical);
      insertTrigger += " AFTER INSERT ON ";
      AppendQuoted(insertTrigger, physical);
      database_->Exec(insertTrigger + body);
      std::string others;
      for (const ColumnDef& column : create.columns) {
        if (&column == rowversion || &column == identity) continue;
        if (!others.empty()) others += ", ";
        AppendQuoted(others, column.name);
      }
      if (!others.empty()) {
        std::string updateTrigger = "CREATE TRIGGER ";
        AppendQuoted(updateTrigger, "__rvu~" + physical);
        updateTrigger += " AFTER UPDATE OF " + others + " ON ";
        AppendQuoted(updateTrigger, physical);
        database_->Exec(updateTrigger + body);
      }
    }
  });
  if (temp) tempTables_.push_back(physical);
}

void SessionImpl::Drop(const DropStmt& drop) {
  if (drop.objectType == "DATABASE" && database_->InTransaction()) {
    throw MakeError(574, "DROP DATABASE statement cannot be used inside a user transaction.");
  }
  for (const std::string& name : drop.names) {
    if (drop.objectType == "DATABASE") {
      Target target = database_->GetTarget();
      target.catalog = name;
      DropCatalog(target, drop.ifExists);
      continue;
    }
    if (drop.objectType == "PROCEDURE") {
      std::string sql = "DELETE FROM main.\"__procedures_sql\" WHERE name = ";
      AppendStringLiteral(sql, name);
      sql += " COLLATE NOCASE";
      database_->Exec(sql);
      if (sqlite3_changes(db_) == 0 && !drop.ifExists) {
        throw MakeError(3701, "Cannot drop the procedure '" + name + "', because it does not exist or you do not have permission.");
      }
      procedures_.erase(ToLowerAscii(name));
      continue;
    }
    if (drop.objectType == "INDEX") {
      auto info = generator_.RequireTable(drop.onTable);
      std::string sql = std::string("DROP INDEX ") + (drop.ifExists ? "IF EXISTS " : "") + (info->temp ? "temp." : "main.");
      AppendQuoted(sql, info->physical + "~" + name);
      SchemaChange([&] { database_->Exec(sql); });
      continue;
    }
    auto info = generator_.FindTable(name);
    bool isView = drop.objectType == "VIEW";
    if (!info || info->view != isView) {
      if (drop.ifExists) continue;
      throw MakeError(3701, "Cannot drop the " + std::string(isView ? "view" : "table") + " '" + name +
                                "', because it does not exist or you do not have permission.");
    }
    std::string schema = info->temp ? "temp." : "main.";
    std::string sql = std::string(isView ? "DROP VIEW " : "DROP TABLE ") + schema;
    AppendQuoted(sql, info->physical);
    std::string physicalLiteral;
    AppendStringLiteral(physicalLiteral, info->physical);
    SchemaChange([&] {
      database_->Exec(sql);
      if (isView) database_->Exec("DELETE FROM main.\"__views_sql\" WHERE name = " + physicalLiteral);
      if (!isView) database_->Exec("DELETE FROM " + schema + "\"__identity\" WHERE tbl = " + physicalLiteral);
    });
    if (info->temp) {
      tempTables_.erase(std::remove(tempTables_.begin(), tempTables_.end(), info->physical), tempTables_.end());
    }
  }
}

void SessionImpl::SelectInto(const SelectStmt& select, State& state) {
  const SelectCore& first = select.query->First();
  const std::string& target = first.into;
  if (generator_.FindTable(target)) {
    throw MakeError(2714, "There is already an object named '" + target + "' in the database.");
  }
  SqlText query = generator_.Select(*select.query);
  Prepared shape;
  shape.sql = query.sql;
  PrepareSql(shape);
  int count = sqlite3_column_count(shape.stmt);
  std::vector<SqlType> inferred = generator_.ResultTypes(*select.query);
  std::string table = generator_.TableSql(target);
  std::string create = "CREATE TABLE " + table + " (";
  for (int i = 0; i < count; ++i) {
    ColumnDef column;
    const char* name = sqlite3_column_name(shape.stmt, i);
    column.name = name ? name : "";
    const char* declared = sqlite3_column_decltype(shape.stmt, i);
    if (declared) column.type = ParseDeclaredType(declared);
    if (column.type.base == BaseType::Unknown && static_cast<size_t>(i) < inferred.size()) {
      column.type = inferred[static_cast<size_t>(i)];
    }
    if (column.type.base == BaseType::RowVersion) column.type.base = BaseType::Binary, column.type.length = 8;
    // A column copied from a table keeps its NOT NULL.
    const char* sourceTable = sqlite3_column_table_name(shape.stmt, i);
    const char* sourceColumn = sqlite3_column_origin_name(shape.stmt, i);
    const char* sourceSchema = sqlite3_column_database_name(shape.stmt, i);
    if (sourceTable && sourceColumn && sourceSchema) {
      auto source = database_->GetCatalog().Find(sourceTable, std::string_view(sourceSchema) == "temp");
      int index = source ? source->Find(sourceColumn) : -1;
      if (index >= 0) {
        const ColumnInfo& info = source->columns[static_cast<size_t>(index)];
        column.notNull = info.notNull || info.identity;
        if (info.identity) column.type = info.type;
      }
    }
    if (i) create += ", ";
    if (column.type.base == BaseType::Unknown) {
      AppendQuoted(create, column.name);
      create += " COLLATE NOCASE";
    } else {
      create += generator_.ColumnSql(column, Generator::ColumnOptions{});
    }
  }
  create += ')';
  Prepared insert;
  insert.sql = "INSERT INTO " + table + " " + query.sql;
  insert.params = query.params;
  insert.dateLiterals = query.dateLiterals;
  int64_t changes = 0;
  SchemaChange([&] {
    database_->Exec(create);
    PrepareSql(insert);
    Result scratch;
    State inner = state.Nested(scratch);
    RunPrepared(insert, inner, true);
    changes = scratch.rowsAffected;
  });
  if (Generator::IsTempName(target)) tempTables_.push_back(generator_.PhysicalName(target));
  state.result.rowsAffected = changes;
}

void SessionImpl::RunSchemaStatement(const Stmt& stmt) {
  switch (stmt.kind) {
    case StmtKind::CreateTable:
      CreateTable(static_cast<const CreateTableStmt&>(stmt));
      return;
    case StmtKind::CreateIndex: {
      std::string sql = generator_.CreateIndex(static_cast<const CreateIndexStmt&>(stmt));
      SchemaChange([&] { database_->Exec(sql); });
      return;
    }
    case StmtKind::CreateView: {
      const auto& view = static_cast<const CreateViewStmt&>(stmt);
      if (generator_.FindTable(view.name)) {
        throw MakeError(2714, "There is already an object named '" + view.name + "' in the database.");
      }
      std::string sql = generator_.CreateView(view);
      // The text as written goes beside it, for INFORMATION_SCHEMA.VIEWS.
      std::string definition = "INSERT INTO main.\"__views_sql\" (name, definition) VALUES (";
      AppendStringLiteral(definition, view.name);
      definition += ", ";
      AppendStringLiteral(definition, view.text);
      definition += ")";
      SchemaChange([&] {
        database_->Exec(sql);
        database_->Exec(definition);
      });
      return;
    }
    case StmtKind::Drop:
      Drop(static_cast<const DropStmt&>(stmt));
      return;
    case StmtKind::AlterAdd: {
      const auto& alter = static_cast<const AlterAddStmt&>(stmt);
      auto info = generator_.RequireTable(alter.table);
      SchemaChange([&] {
        for (const ColumnDef& column : alter.columns) {
          database_->Exec("ALTER TABLE " + generator_.TableSql(info->temp ? alter.table : info->physical) +
                          " ADD COLUMN " + generator_.ColumnSql(column, Generator::ColumnOptions{}));
        }
      });
      return;
    }
    case StmtKind::AlterDropColumns: {
      const auto& alter = static_cast<const AlterDropColumnsStmt&>(stmt);
      auto info = generator_.RequireTable(alter.table);
      for (const std::string& column : alter.columns) {
        if (info->Find(column) < 0) {
          throw MakeError(4924, "ALTER TABLE DROP COLUMN failed because column '" + column +
                                    "' does not exist in table '" + alter.table + "'.");
        }
      }
      SchemaChange([&] {
        for (const std::string& column : alter.columns) {
          std::string sql = "ALTER TABLE " + generator_.TableSql(info->temp ? alter.table : info->physical) +
                            " DROP COLUMN ";
          AppendQuoted(sql, column);
          database_->Exec(sql);
        }
      });
      return;
    }
    case StmtKind::Truncate: {
      const auto& truncate = static_cast<const TruncateStmt&>(stmt);
      auto info = generator_.RequireTable(truncate.table);
      std::string schema = info->temp ? "temp." : "main.";
      std::string table = generator_.TableSql(info->temp ? truncate.table : info->physical);
      std::string physical;
      AppendStringLiteral(physical, info->physical);
      SchemaChange([&] {
        database_->Exec("DELETE FROM " + table);
        if (info->identityColumn >= 0) {
          database_->ResetIdentity(ToLowerAscii(info->physical), info->temp);
          database_->Exec("UPDATE " + schema + "\"__identity\" SET cur = seed - incr WHERE tbl = " + physical);
          // Tables whose identity is the row id keep their counter in sqlite_sequence.
          sqlite3_exec(db_, ("UPDATE " + schema + "sqlite_sequence SET seq = (SELECT seed - incr FROM " + schema +
                             "\"__identity\" WHERE tbl = " + physical + ") WHERE name = " + physical).c_str(),
                       nullptr, nullptr, nullptr);
        }
      });
      return;
    }
    default:
      return;
  }
}

}  // namespace engine
