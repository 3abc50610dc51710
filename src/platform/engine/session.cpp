// Session: runs parsed batches on a Database. Control flow (IF, BEGIN...END, EXEC) is
// interpreted here; every data statement runs as one prepared SQLite statement that is kept
// with the batch's translation, so a batch text that comes again costs a hash lookup, the
// bindings and the SQLite steps.
#include <sqlite3.h>

#include <algorithm>
#include <list>
#include <optional>
#include <unordered_map>

#include "platform/automation/error.h"
#include "platform/engine/database_impl.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/generator.h"
#include "platform/engine/parser.h"
#include "platform/engine/procedures.h"
#include "platform/engine/tokenizer.h"
#include "platform/engine/values.h"

namespace engine {

namespace {

constexpr size_t kMaxCachedBatches = 512;

// One generated SQLite statement, prepared on first use.
struct Prepared {
  uint64_t version = 0;             // catalog version it was generated for
  std::string sql;
  std::vector<int> params;
  sqlite3_stmt* stmt = nullptr;
  bool columnsKnown = false;
  std::vector<SqlType> inferredTypes;  // from the query, for columns SQLite cannot type
  std::vector<SqlType> columnTypes;
  std::vector<Column> columns;
  // INSERT: identity rules.
  std::string identityTable;        // physical name when the table has an identity column
  std::string identityUserName;
  std::string identitySchema;
  bool identityIsRowid = false;
  bool explicitIdentity = false;

  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  ~Prepared() { sqlite3_finalize(stmt); }
};

struct Program {
  Batch batch;
  std::unordered_map<const Stmt*, std::unique_ptr<Prepared>> prepared;
};

class SessionImpl;

class ProcedureContextImpl final : public ProcedureContext {
 public:
  ProcedureContextImpl(SessionImpl& session, std::vector<Param>& params, Result& result)
      : session_(session), params_(params), result_(result) {}
  std::vector<Param>& Params() override { return params_; }
  Param* Find(std::string_view name, size_t position) override;
  Result Execute(std::string_view batch, std::vector<Param>& params) override;
  void AddResultSet(ResultSet resultSet) override { result_.resultSets.push_back(std::move(resultSet)); }
  void SetReturnValue(Variant value) override { result_.returnValue = std::move(value); }

 private:
  SessionImpl& session_;
  std::vector<Param>& params_;
  Result& result_;
};

class SessionImpl final : public Session {
 public:
  explicit SessionImpl(std::shared_ptr<DatabaseImpl> database)
      : database_(std::move(database)), db_(database_->Handle()),
        sessionId_(database_->NewSessionId()), generator_(database_->GetCatalog(), sessionId_) {}

  ~SessionImpl() override {
    cache_.clear();
    lru_.clear();
    for (const std::string& physical : tempTables_) {
      std::string sql = "DROP TABLE IF EXISTS temp.";
      AppendQuoted(sql, physical);
      sql += "; DELETE FROM temp.\"__identity\" WHERE tbl = ";
      AppendStringLiteral(sql, physical);
      sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    }
    if (!tempTables_.empty()) database_->GetCatalog().Invalidate();
  }

  Result Execute(std::string_view batch, std::vector<Param>& params) override {
    database_->GetCatalog().Refresh();
    std::shared_ptr<Program> program = Lookup(batch);
    Result result;
    std::vector<Variant> variables(static_cast<size_t>(program->batch.variableCount), Variant::Null());
    std::vector<SqlType> types(variables.size());
    State state{params, result, variables, types, program->batch.parameterCount};
    for (const StmtPtr& stmt : program->batch.statements) {
      Run(*program, *stmt, state);
      if (state.returned) break;
    }
    if (state.error) throw *state.error;
    return result;
  }

  Result ExecuteProcedure(std::string_view name, std::vector<Param>& params) override {
    database_->GetCatalog().Refresh();
    Result result;
    CallProcedure(name, params, result);
    return result;
  }

  Database& GetDatabase() override { return *database_; }

 private:
  struct State {
    std::vector<Param>& params;
    Result& result;
    std::vector<Variant>& variables;
    std::vector<SqlType>& variableTypes;
    int parameterCount = 0;
    bool returned = false;
    std::optional<Error> error;  // first statement-level error; raised when the batch ends

    State Nested(Result& other) const { return State{params, other, variables, variableTypes, parameterCount}; }
  };

  // Errors after which SQL Server goes on with the next statement of the batch.
  static bool EndsOnlyTheStatement(int native) {
    switch (native) {
      case 272: case 273: case 512: case 515: case 544: case 545: case 547: case 2601: case 2627:
      case 8115: case 8134: case 8152:
        return true;
      default:
        return false;
    }
  }

  std::shared_ptr<Program> Lookup(std::string_view batch) {
    std::string key(batch);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    auto program = std::make_shared<Program>();
    program->batch = ParseBatch(batch);
    if (cache_.size() >= kMaxCachedBatches) {
      cache_.erase(lru_.front());
      lru_.pop_front();
    }
    lru_.push_back(key);
    cache_.emplace(std::move(key), program);
    return program;
  }

  // As TranslateSqliteError; a duplicate in a unique index made by CREATE INDEX is 2601, a
  // duplicate primary key or UNIQUE constraint 2627.
  Error SqliteError(int rc, const std::string& message) {
    static const std::string kUnique = "UNIQUE constraint failed: ";
    if (message.compare(0, kUnique.size(), kUnique) != 0) return TranslateSqliteError(rc, message);
    std::string list = message.substr(kUnique.size());
    std::vector<std::string> columns;
    std::string table;
    size_t start = 0;
    while (start < list.size()) {
      size_t comma = list.find(", ", start);
      std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      size_t dot = item.find('.');
      if (dot != std::string::npos) {
        table = item.substr(0, dot);
        columns.push_back(ToLowerAscii(item.substr(dot + 1)));
      }
      if (comma == std::string::npos) break;
      start = comma + 2;
    }
    std::string user = UserTableName(table);
    sqlite3_stmt* indexes = nullptr;
    sqlite3_prepare_v2(db_, "SELECT il.name, il.origin, group_concat(lower(ii.name), ',') FROM pragma_index_list(?1) il "
                            "JOIN pragma_index_info(il.name) ii WHERE il.\"unique\" GROUP BY il.name, il.origin",
                       -1, &indexes, nullptr);
    std::string wanted;
    for (size_t i = 0; i < columns.size(); ++i) wanted += (i ? "," : "") + columns[i];
    std::string origin, indexName;
    if (indexes) {
      sqlite3_bind_text(indexes, 1, table.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(indexes) == SQLITE_ROW) {
        const char* cols = reinterpret_cast<const char*>(sqlite3_column_text(indexes, 2));
        if (cols && wanted == cols) {
          indexName = reinterpret_cast<const char*>(sqlite3_column_text(indexes, 0));
          origin = reinterpret_cast<const char*>(sqlite3_column_text(indexes, 1));
          break;
        }
      }
      sqlite3_finalize(indexes);
    }
    if (origin == "c") {
      size_t tilde = indexName.rfind('~');
      if (tilde != std::string::npos) indexName = indexName.substr(tilde + 1);
      return MakeError(2601, "Cannot insert duplicate key row in object 'dbo." + user + "' with unique index '" +
                                 indexName + "'.");
    }
    if (origin == "u") {
      return MakeError(2627, "Violation of UNIQUE KEY constraint 'UQ_" + user +
                                 "'. Cannot insert duplicate key in object 'dbo." + user + "'.");
    }
    return TranslateSqliteError(rc, message);
  }

  void PrepareSql(Prepared& p) {
    sqlite3_finalize(p.stmt);
    p.stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, p.sql.c_str(), static_cast<int>(p.sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &p.stmt, nullptr);
    if (rc != SQLITE_OK) {
      std::string message = sqlite3_errmsg(db_);
      sqlite3_finalize(p.stmt);
      p.stmt = nullptr;
      throw TranslateSqliteError(rc, message);
    }
  }

  // The prepared statement of `stmt`, generated again when the schema changed since.
  template <typename Generate>
  Prepared& Compiled(Program& program, const Stmt& stmt, Generate generate) {
    std::unique_ptr<Prepared>& slot = program.prepared[&stmt];
    uint64_t version = database_->GetCatalog().Version();
    if (!slot || slot->version != version) {
      generator_.SetMarkers(program.batch.parameterCount, program.batch.variableCount);
      auto fresh = std::make_unique<Prepared>();
      SqlText text = generate(*fresh);
      fresh->sql = std::move(text.sql);
      fresh->params = std::move(text.params);
      PrepareSql(*fresh);
      fresh->version = database_->GetCatalog().Version();
      slot = std::move(fresh);
    }
    return *slot;
  }

  void Bind(Prepared& p, const State& state) {
    sqlite3_reset(p.stmt);
    const int variables = static_cast<int>(state.variables.size());
    for (int index : p.params) {
      if (index < state.parameterCount) {
        if (static_cast<size_t>(index) >= state.params.size()) {
          throw MakeError(8178, "The parameterized query expects the parameter '@P" + std::to_string(index + 1) +
                                    "', which was not supplied.");
        }
        BindVariant(p.stmt, index + 1, state.params[static_cast<size_t>(index)].value);
      } else if (index < state.parameterCount + variables) {
        BindVariant(p.stmt, index + 1, state.variables[static_cast<size_t>(index - state.parameterCount)]);
      } else {
        BindVariant(p.stmt, index + 1, SessionValue(index - state.parameterCount - variables));
      }
    }
  }

  Variant SessionValue(int k) const {
    switch (k) {
      case 0: return lastIdentity_;
      case 1: return Variant(rowCount_);
      case 2: return Variant(static_cast<int32_t>(database_->InTransaction() ? 1 : 0));
      default: return Variant(static_cast<int32_t>(sessionId_));
    }
  }

  void DescribeColumns(Prepared& p) {
    if (p.columnsKnown) return;
    int count = sqlite3_column_count(p.stmt);
    p.columns.resize(static_cast<size_t>(count));
    p.columnTypes.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(p.stmt, i);
      const char* declared = sqlite3_column_decltype(p.stmt, i);
      SqlType type = declared ? ParseDeclaredType(declared) : SqlType{};
      if (type.base == BaseType::Unknown && static_cast<size_t>(i) < p.inferredTypes.size()) {
        type = p.inferredTypes[static_cast<size_t>(i)];
      }
      p.columnTypes[static_cast<size_t>(i)] = type;
      Column& column = p.columns[static_cast<size_t>(i)];
      column.name = name ? name : "";
      column.adoType = type.AdoType();
      column.definedSize = type.DefinedSize();
    }
    p.columnsKnown = true;
  }

  // Runs a prepared statement to its end; rows go to a new result set when it returns any.
  void RunPrepared(Prepared& p, State& state, bool countRows) {
    Bind(p, state);
    int count = sqlite3_column_count(p.stmt);
    ResultSet* rows = nullptr;
    if (count > 0) {
      DescribeColumns(p);
      state.result.resultSets.emplace_back();
      rows = &state.result.resultSets.back();
      rows->columns = p.columns;
    }
    while (true) {
      int rc = sqlite3_step(p.stmt);
      if (rc == SQLITE_ROW) {
        if (!rows) continue;
        std::vector<Variant> row;
        row.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) row.push_back(ReadColumn(p.stmt, i, p.columnTypes[static_cast<size_t>(i)]));
        rows->rows.push_back(std::move(row));
        continue;
      }
      if (rc == SQLITE_DONE) break;
      std::string message = sqlite3_errmsg(db_);
      sqlite3_reset(p.stmt);
      throw SqliteError(rc, message);
    }
    sqlite3_reset(p.stmt);
    if (rows) FillUnknownColumnTypes(*rows);
    if (countRows) state.result.rowsAffected = sqlite3_changes64(db_);
    rowCount_ = countRows ? static_cast<int32_t>(sqlite3_changes64(db_)) : rows ? static_cast<int32_t>(rows->rows.size()) : 0;
  }

  static void FillUnknownColumnTypes(ResultSet& rows) {
    for (size_t c = 0; c < rows.columns.size(); ++c) {
      Column& column = rows.columns[c];
      if (column.adoType != 12) continue;
      for (const auto& row : rows.rows) {
        if (!row[c].IsNull()) {
          column.adoType = AdoTypeOfValue(row[c]);
          if (column.adoType == 200) column.definedSize = 8000;
          break;
        }
      }
    }
  }

  // @@IDENTITY after an insert into a table with an identity column.
  void RememberIdentity(const Prepared& p) {
    if (p.identityIsRowid) {
      lastIdentity_ = Variant(static_cast<int64_t>(sqlite3_last_insert_rowid(db_)));
      return;
    }
    std::string sql = "SELECT cur FROM " + p.identitySchema + "\"__identity\" WHERE tbl = ?1 COLLATE NOCASE";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, p.identityTable.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW) lastIdentity_ = Variant(static_cast<int64_t>(sqlite3_column_int64(stmt, 0)));
    }
    sqlite3_finalize(stmt);
  }

  int64_t Evaluate(Program& program, const Stmt& owner, const Expr& condition, State& state) {
    Prepared& p = Compiled(program, owner, [&](Prepared&) { return generator_.Condition(condition); });
    Bind(p, state);
    int rc = sqlite3_step(p.stmt);
    if (rc != SQLITE_ROW) {
      std::string message = sqlite3_errmsg(db_);
      sqlite3_reset(p.stmt);
      throw TranslateSqliteError(rc, message);
    }
    int64_t value = sqlite3_column_int64(p.stmt, 0);
    sqlite3_reset(p.stmt);
    return value;
  }

  // Runs engine-made statements as one unit (a savepoint), then forgets cached schema.
  template <typename Body>
  void SchemaChange(Body body) {
    database_->Exec("SAVEPOINT \"__ddl\"");
    try {
      body();
      database_->Exec("RELEASE \"__ddl\"");
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK TO \"__ddl\"; RELEASE \"__ddl\"", nullptr, nullptr, nullptr);
      database_->GetCatalog().Invalidate();
      throw;
    }
    database_->GetCatalog().Invalidate();
  }

  void Run(Program& program, const Stmt& stmt, State& state) {
    if (stmt.kind == StmtKind::Block || stmt.kind == StmtKind::If || stmt.kind == StmtKind::While) {
      RunStatement(program, stmt, state);
      return;
    }
    try {
      RunStatement(program, stmt, state);
    } catch (const Error& e) {
      if (!EndsOnlyTheStatement(e.NativeError())) throw;
      if (!state.error) state.error = e;
    }
  }

  void RunStatement(Program& program, const Stmt& stmt, State& state) {
    switch (stmt.kind) {
      case StmtKind::Select: {
        const auto& select = static_cast<const SelectStmt&>(stmt);
        if (!select.query->First().into.empty()) {
          SelectInto(select, state);
          return;
        }
        if (!select.query->First().items.empty() && select.query->First().items[0].assignSlot >= 0) {
          SelectAssign(program, select, state);
          return;
        }
        Prepared& p = Compiled(program, stmt, [&](Prepared& fresh) {
          fresh.inferredTypes = generator_.ResultTypes(*select.query);
          return generator_.Select(*select.query);
        });
        RunPrepared(p, state, false);
        return;
      }
      case StmtKind::Insert: {
        const auto& insert = static_cast<const InsertStmt&>(stmt);
        if (insert.exec) throw MakeError(50000, "INSERT ... EXEC is not supported.");
        Prepared& p = Compiled(program, stmt, [&](Prepared& fresh) {
          SqlText text = generator_.Insert(insert, fresh.explicitIdentity);
          auto info = generator_.RequireTable(insert.table);
          if (info->identityColumn >= 0) {
            fresh.identityTable = ToLowerAscii(info->physical);
            fresh.identityUserName = insert.table;
            fresh.identityIsRowid = info->identityIsRowid;
            fresh.identitySchema = info->temp ? "temp." : "main.";
          }
          return text;
        });
        if (!p.identityTable.empty()) {
          bool on = identityInsert_ == p.identityTable;
          if (p.explicitIdentity && !on) {
            throw MakeError(544, "Cannot insert explicit value for identity column in table '" + p.identityUserName +
                                     "' when IDENTITY_INSERT is set to OFF.");
          }
          if (!p.explicitIdentity && on) {
            throw MakeError(545, "Explicit value must be specified for identity column in table '" +
                                     p.identityUserName + "' either when IDENTITY_INSERT is set to ON or when a "
                                     "replication user is inserting into a NOT FOR REPLICATION identity column.");
          }
        }
        RunPrepared(p, state, true);
        if (!p.identityTable.empty() && state.result.rowsAffected > 0) RememberIdentity(p);
        return;
      }
      case StmtKind::Update: {
        const auto& update = static_cast<const UpdateStmt&>(stmt);
        Prepared& p = Compiled(program, stmt, [&](Prepared&) { return generator_.Update(update); });
        RunPrepared(p, state, true);
        return;
      }
      case StmtKind::Delete: {
        const auto& del = static_cast<const DeleteStmt&>(stmt);
        Prepared& p = Compiled(program, stmt, [&](Prepared&) { return generator_.Delete(del); });
        RunPrepared(p, state, true);
        return;
      }
      case StmtKind::If: {
        const auto& ifStmt = static_cast<const IfStmt&>(stmt);
        int64_t condition = 0;
        try {
          condition = Evaluate(program, stmt, *ifStmt.condition, state);
        } catch (const Error& e) {
          if (!EndsOnlyTheStatement(e.NativeError())) throw;
          if (!state.error) state.error = e;
          return;
        }
        if (condition != 0) {
          Run(program, *ifStmt.thenStmt, state);
        } else if (ifStmt.elseStmt) {
          Run(program, *ifStmt.elseStmt, state);
        }
        return;
      }
      case StmtKind::Block:
        for (const StmtPtr& inner : static_cast<const BlockStmt&>(stmt).statements) {
          Run(program, *inner, state);
          if (state.returned) return;
        }
        return;
      case StmtKind::Return: {
        const auto& ret = static_cast<const ReturnStmt&>(stmt);
        if (ret.value) state.result.returnValue = ConvertTo(EvaluateValue(program, *ret.value, state), SqlType{BaseType::Int});
        state.returned = true;
        return;
      }
      case StmtKind::SetOption:
        return;
      case StmtKind::SetIdentityInsert: {
        const auto& set = static_cast<const SetIdentityInsertStmt&>(stmt);
        auto info = generator_.RequireTable(set.table);
        if (info->identityColumn < 0) {
          throw MakeError(8106, "Table '" + set.table + "' does not have the identity property. Cannot perform SET operation.");
        }
        std::string key = ToLowerAscii(info->physical);
        if (set.on) {
          identityInsert_ = key;
        } else if (identityInsert_ == key) {
          identityInsert_.clear();
        }
        return;
      }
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
        SchemaChange([&] { database_->Exec(sql); });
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
            database_->Exec("UPDATE " + schema + "\"__identity\" SET cur = seed - incr WHERE tbl = " + physical);
            // Tables whose identity is the row id keep their counter in sqlite_sequence.
            sqlite3_exec(db_, ("UPDATE " + schema + "sqlite_sequence SET seq = (SELECT seed - incr FROM " + schema +
                               "\"__identity\" WHERE tbl = " + physical + ") WHERE name = " + physical).c_str(),
                         nullptr, nullptr, nullptr);
          }
        });
        return;
      }
      case StmtKind::Declare:
        for (const auto& variable : static_cast<const DeclareStmt&>(stmt).variables) {
          state.variableTypes[static_cast<size_t>(variable.slot)] = variable.type;
          Assign(state, variable.slot, variable.value ? EvaluateValue(program, *variable.value, state) : Variant::Null());
        }
        return;
      case StmtKind::SetVariable: {
        const auto& set = static_cast<const SetVariableStmt&>(stmt);
        Assign(state, set.slot, EvaluateValue(program, *set.value, state));
        return;
      }
      case StmtKind::While: {
        const auto& loop = static_cast<const WhileStmt&>(stmt);
        while (!state.returned && Evaluate(program, stmt, *loop.condition, state) != 0) Run(program, *loop.body, state);
        return;
      }
      case StmtKind::CreateProcedure:
        CreateProcedure(static_cast<const CreateProcedureStmt&>(stmt));
        return;
      case StmtKind::CreateDatabase: {
        Target target = database_->GetTarget();
        target.catalog = static_cast<const CreateDatabaseStmt&>(stmt).name;
        CreateCatalog(target);
        return;
      }
      case StmtKind::Exec: {
        const auto& exec = static_cast<const ExecStmt&>(stmt);
        std::vector<Param> callParams;
        for (const ExecArg& arg : exec.args) {
          Param param;
          param.name = arg.name.empty() ? "" : arg.name.substr(1);
          param.direction = arg.output ? Direction::InputOutput : Direction::Input;
          param.value = EvaluateValue(program, *arg.value, state);
          callParams.push_back(std::move(param));
        }
        Result inner;
        CallProcedure(exec.procedure, callParams, inner);
        for (size_t i = 0; i < exec.args.size(); ++i) {
          const Expr& value = *exec.args[i].value;
          if (exec.args[i].output && value.kind == ExprKind::Param &&
              static_cast<size_t>(value.paramIndex) < state.params.size()) {
            state.params[static_cast<size_t>(value.paramIndex)].value = callParams[i].value;
          }
        }
        for (ResultSet& rs : inner.resultSets) state.result.resultSets.push_back(std::move(rs));
        if (inner.rowsAffected >= 0) state.result.rowsAffected = inner.rowsAffected;
        return;
      }
    }
  }

  // The value of an expression (EXEC arguments, SET @v, DECLARE @v = ...).
  Variant EvaluateValue(Program& program, const Expr& expr, State& state) {
    if (expr.kind == ExprKind::Param) {
      if (static_cast<size_t>(expr.paramIndex) >= state.params.size()) {
        throw MakeError(8178, "The parameterized query expects the parameter '@P" +
                                  std::to_string(expr.paramIndex + 1) + "', which was not supplied.");
      }
      return state.params[static_cast<size_t>(expr.paramIndex)].value;
    }
    if (expr.kind == ExprKind::Variable) return state.variables[static_cast<size_t>(expr.paramIndex)];
    if (expr.kind == ExprKind::Integer) return Variant(static_cast<int32_t>(std::strtol(expr.text.c_str(), nullptr, 10)));
    if (expr.kind == ExprKind::String) return Variant(expr.text);
    if (expr.kind == ExprKind::Null) return Variant::Null();
    generator_.SetMarkers(program.batch.parameterCount, program.batch.variableCount);
    Prepared p;
    SqlText text = generator_.Scalar(expr);
    p.sql = std::move(text.sql);
    p.params = std::move(text.params);
    PrepareSql(p);
    Result scratch;
    State inner = state.Nested(scratch);
    RunPrepared(p, inner, false);
    return scratch.resultSets.at(0).rows.at(0).at(0);
  }

  // A value assigned to a variable takes the variable's declared type.
  static Variant ConvertTo(const Variant& value, const SqlType& type) {
    if (value.IsNull() || value.IsEmpty() || type.base == BaseType::Unknown) return value;
    try {
      switch (type.base) {
        case BaseType::Bit: return Variant(value.ToDouble() != 0);
        case BaseType::TinyInt: case BaseType::SmallInt: return Variant(value.ToInteger());
        case BaseType::Int: return Variant(static_cast<int32_t>(value.ToLongLong()));
        case BaseType::BigInt: return Variant(value.ToLongLong());
        case BaseType::Money: case BaseType::SmallMoney: return Variant(value.ToCurrency());
        case BaseType::Decimal: case BaseType::Float: case BaseType::Real: return Variant(value.ToDouble());
        case BaseType::DateTime: case BaseType::SmallDateTime: case BaseType::Date: return Variant(value.ToDate());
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

  void Assign(State& state, int slot, const Variant& value) {
    state.variables[static_cast<size_t>(slot)] = ConvertTo(value, state.variableTypes[static_cast<size_t>(slot)]);
  }

  // SELECT @a = x, @b = y FROM ...: the variables take the values of the last row; no row
  // leaves them unchanged.
  void SelectAssign(Program& program, const SelectStmt& select, State& state) {
    const QuerySpec& spec = select.query->First();
    for (const SelectItem& item : spec.items) {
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
    for (size_t i = 0; i < spec.items.size(); ++i) Assign(state, spec.items[i].assignSlot, rows.back()[i]);
  }

  void CreateTable(const CreateTableStmt& create) {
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
                         [&](const std::string& name) { return EqualsIgnoreCase(name, column.name); });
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

  void Drop(const DropStmt& drop) {
    for (const std::string& name : drop.names) {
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
        if (!isView) database_->Exec("DELETE FROM " + schema + "\"__identity\" WHERE tbl = " + physicalLiteral);
      });
      if (info->temp) {
        tempTables_.erase(std::remove(tempTables_.begin(), tempTables_.end(), info->physical), tempTables_.end());
      }
    }
  }

  void SelectInto(const SelectStmt& select, State& state) {
    const QuerySpec& first = select.query->First();
    const std::string& target = first.into;
    if (generator_.FindTable(target)) {
      throw MakeError(2714, "There is already an object named '" + target + "' in the database.");
    }
    SqlText query = generator_.Select(*select.query);
    Prepared shape;
    shape.sql = query.sql;
    PrepareSql(shape);
    int count = sqlite3_column_count(shape.stmt);
    bool itemsMatch = static_cast<size_t>(count) == first.items.size();
    std::string table = generator_.TableSql(target);
    std::string create = "CREATE TABLE " + table + " (";
    for (int i = 0; i < count; ++i) {
      ColumnDef column;
      const char* name = sqlite3_column_name(shape.stmt, i);
      column.name = name ? name : "";
      const char* declared = sqlite3_column_decltype(shape.stmt, i);
      if (declared) column.type = ParseDeclaredType(declared);
      if (column.type.base == BaseType::Unknown && itemsMatch) {
        column.type = Generator::InferType(*first.items[static_cast<size_t>(i)].expr);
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

  void CreateProcedure(const CreateProcedureStmt& create) {
    if (StoredProcedure(create.name) || FindProcedure(create.name) || generator_.FindTable(create.name)) {
      throw MakeError(2714, "There is already an object named '" + create.name + "' in the database.");
    }
    std::string sql = "INSERT INTO main.\"__procedures_sql\" (name, definition) VALUES (";
    AppendStringLiteral(sql, create.name);
    sql += ", ";
    AppendStringLiteral(sql, create.text);
    sql += ")";
    database_->Exec(sql);
  }

  // The parsed definition of a procedure created by CREATE PROCEDURE, or nullptr.
  std::shared_ptr<Program> StoredProcedure(std::string_view name) {
    std::string bare(name);
    size_t dot = bare.rfind('.');
    if (dot != std::string::npos) bare = bare.substr(dot + 1);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT definition FROM main.\"__procedures_sql\" WHERE name = ?1 COLLATE NOCASE", -1,
                           &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return nullptr;
    }
    sqlite3_bind_text(stmt, 1, bare.c_str(), -1, SQLITE_TRANSIENT);
    std::string definition;
    bool found = sqlite3_step(stmt) == SQLITE_ROW;
    if (found) definition = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    if (!found) return nullptr;
    auto& cached = procedures_[ToLowerAscii(bare)];
    if (!cached.second || cached.first != definition) {
      auto program = std::make_shared<Program>();
      program->batch = ParseBatch(definition);
      cached = {definition, program};
    }
    return cached.second;
  }

  static Param* FindArgument(std::vector<Param>& params, std::string_view name, size_t position) {
    for (Param& param : params) {
      std::string_view own = param.name;
      if (!own.empty() && own.front() == '@') own.remove_prefix(1);
      if (!own.empty() && EqualsIgnoreCase(own, name)) return &param;
    }
    size_t index = 0;
    for (Param& param : params) {
      if (param.direction == Direction::ReturnValue) continue;
      if (index == position) return param.name.empty() ? &param : nullptr;
      ++index;
    }
    return nullptr;
  }

  void RunStoredProcedure(Program& program, std::vector<Param>& params, Result& result) {
    const auto& definition = static_cast<const CreateProcedureStmt&>(*program.batch.statements.at(0));
    std::vector<Variant> variables(static_cast<size_t>(program.batch.variableCount), Variant::Null());
    std::vector<SqlType> types(variables.size());
    std::vector<Param> none;
    State state{none, result, variables, types, program.batch.parameterCount};
    std::vector<Param*> arguments;
    for (size_t i = 0; i < definition.params.size(); ++i) {
      const ProcedureParam& declared = definition.params[i];
      types[static_cast<size_t>(declared.slot)] = declared.type;
      Param* argument = FindArgument(params, declared.name, i);
      arguments.push_back(argument);
      if (argument && argument->direction != Direction::Output) {
        Assign(state, declared.slot, argument->value);
      } else if (declared.defaultValue) {
        Assign(state, declared.slot, EvaluateValue(program, *declared.defaultValue, state));
      } else if (!argument) {
        throw MakeError(201, "Procedure or function '" + definition.name + "' expects parameter '@" + declared.name +
                                 "', which was not supplied.");
      }
    }
    result.returnValue = Variant(static_cast<int32_t>(0));
    for (const StmtPtr& stmt : definition.body) {
      Run(program, *stmt, state);
      if (state.returned) break;
    }
    for (size_t i = 0; i < definition.params.size(); ++i) {
      if (arguments[i] && definition.params[i].output && arguments[i]->direction != Direction::Input) {
        arguments[i]->value = variables[static_cast<size_t>(definition.params[i].slot)];
      }
    }
    for (Param& param : params) {
      if (param.direction == Direction::ReturnValue) param.value = result.returnValue;
    }
    if (state.error) throw *state.error;
  }

  void CallProcedure(std::string_view name, std::vector<Param>& params, Result& result) {
    if (auto program = StoredProcedure(name)) {
      RunStoredProcedure(*program, params, result);
      return;
    }
    const Procedure* procedure = FindProcedure(name);
    if (!procedure) {
      throw MakeError(2812, "Could not find stored procedure '" + std::string(name) + "'.");
    }
    ProcedureContextImpl context(*this, params, result);
    (*procedure)(context);
    for (Param& param : params) {
      if (param.direction == Direction::ReturnValue) param.value = result.returnValue;
    }
  }

  friend class ProcedureContextImpl;

  std::shared_ptr<DatabaseImpl> database_;
  sqlite3* db_;
  int sessionId_;
  Generator generator_;
  std::unordered_map<std::string, std::shared_ptr<Program>> cache_;
  std::list<std::string> lru_;
  std::string identityInsert_;          // physical name (lower case) with IDENTITY_INSERT ON
  Variant lastIdentity_ = Variant::Null();  // @@IDENTITY
  int32_t rowCount_ = 0;                // @@ROWCOUNT
  std::vector<std::string> tempTables_;  // physical names of this session's # tables
  // CREATE PROCEDURE definitions parsed by this session: lower-case name -> (text, program).
  std::unordered_map<std::string, std::pair<std::string, std::shared_ptr<Program>>> procedures_;
};

Param* ProcedureContextImpl::Find(std::string_view name, size_t position) {
  std::string_view bare = name;
  if (!bare.empty() && bare.front() == '@') bare.remove_prefix(1);
  for (Param& param : params_) {
    std::string_view own = param.name;
    if (!own.empty() && own.front() == '@') own.remove_prefix(1);
    if (!own.empty() && EqualsIgnoreCase(own, bare)) return &param;
  }
  size_t index = 0;
  for (Param& param : params_) {
    if (param.direction == Direction::ReturnValue) continue;
    if (param.name.empty() && index == position) return &param;
    if (param.name.empty()) ++index;
  }
  return nullptr;
}

Result ProcedureContextImpl::Execute(std::string_view batch, std::vector<Param>& params) {
  return session_.Execute(batch, params);
}

}  // namespace

std::unique_ptr<Session> Session::Open(const Target& target) {
  auto database = std::static_pointer_cast<DatabaseImpl>(Database::Open(target));
  return std::make_unique<SessionImpl>(std::move(database));
}

std::unique_ptr<Session> Session::Open(std::shared_ptr<Database> database) {
  auto impl = std::dynamic_pointer_cast<DatabaseImpl>(database);
  if (!impl) throw MakeError(50000, "The database was not opened by this engine.");
  return std::make_unique<SessionImpl>(std::move(impl));
}

}  // namespace engine
