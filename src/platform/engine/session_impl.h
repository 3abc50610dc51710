// The Session behind the public interface, shared by the files that implement it:
//   session.cpp             batches: translation cache, binding, running statements, IF/WHILE;
//   session_schema.cpp      CREATE TABLE/INDEX/VIEW, DROP, ALTER TABLE, TRUNCATE TABLE, SELECT
//                           INTO (schema changes with metadata);
//   session_variables.cpp   DECLARE, SET @v, SELECT @v = ..., evaluation of single values;
//   session_procedures.cpp  CREATE PROCEDURE, calls of T-SQL and C++ procedures, INSERT ... EXEC;
//   session_errors.cpp      SQLite errors that need the connection to be told apart.
// Control flow is interpreted here; every data statement runs as one prepared SQLite statement
// kept with the batch's translation in the Database's PlanCache (plan_cache.h), so a batch text
// that comes again, or one that differs only in lifted literals, costs a lookup, the bindings
// and the SQLite steps. Internal to the engine.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/ast.h"
#include "platform/engine/database_impl.h"
#include "platform/engine/engine.h"
#include "platform/engine/errors.h"
#include "platform/engine/generator.h"
#include "platform/engine/plan_cache.h"

namespace engine {

// Procedures calling procedures: the 33rd level fails with 217.
inline constexpr int kMaxProcedureNesting = 32;

class SessionImpl;

// What a C++ procedure sees of the calling session.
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
  explicit SessionImpl(std::shared_ptr<DatabaseImpl> database);
  // Drops the session's # tables and their identity rows.
  ~SessionImpl() override;

  Result Execute(std::string_view batch, std::vector<Param>& params) override;
  Result ExecuteProcedure(std::string_view name, std::vector<Param>& params) override;

  Database& GetDatabase() override { return *database_; }
  void SetCommandTimeout(int32_t seconds) override { timeoutSeconds_ = seconds; }

 private:
  // The outermost Execute or ExecuteProcedure running on the session (see session.cpp).
  class OuterCall;

  struct State {
    std::vector<Param>& params;
    Result& result;
    std::vector<Variant>& variables;
    std::vector<SqlType>& variableTypes;
    int parameterCount = 0;
    const std::vector<Variant>* literals = nullptr;  // values of the batch's lifted literals
    bool returned = false;
    std::optional<Error> error;  // first statement-level error; raised when the batch ends

    State Nested(Result& other) const {
      return State{params, other, variables, variableTypes, parameterCount, literals};
    }
  };

  // Errors after which SQL Server goes on with the next statement of the batch.
  static bool EndsOnlyTheStatement(int native);

  // Identity values a call handed out inside a transaction reach the ledger before the caller
  // can see them, whether the call succeeds or fails.
  class RecordIdentitiesOnReturn;

  // As TranslateSqliteError; a duplicate in a unique index made by CREATE INDEX is 2601, a
  // duplicate primary key or UNIQUE constraint 2627.
  Error SqliteError(int rc, const std::string& message, std::string_view statement = "INSERT");

  void PrepareSql(Prepared& p);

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
      fresh->dateLiterals = std::move(text.dateLiterals);
      PrepareSql(*fresh);
      fresh->version = database_->GetCatalog().Version();
      slot = std::move(fresh);
    }
    return *slot;
  }

  void Bind(Prepared& p, const State& state);

  // Lifted literal `slot` at marker `index`: a text compared with a date goes in date form when
  // it reads as one, as the translation would have written it.
  void BindLiteral(const Prepared& p, int index, int slot, const State& state);

  Variant SessionValue(int k) const;

  void DescribeColumns(Prepared& p);

  // Runs a prepared statement to its end; rows go to a new result set when it returns any.
  // `statement` names the kind of statement for its errors (TranslateSqliteError).
  void RunPrepared(Prepared& p, State& state, bool countRows, std::string_view statement = "INSERT");

  static void FillUnknownColumnTypes(ResultSet& rows);

  // @@IDENTITY after an insert into a table with an identity column.
  void RememberIdentity(const Prepared& p);

  int64_t Evaluate(Program& program, const Stmt& owner, const Expr& condition, State& state);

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

  void Run(Program& program, const Stmt& stmt, State& state);
  void RunAndLocate(Program& program, const Stmt& stmt, State& state);
  // Gives e the line of stmt when stmt belongs to the batch that the outer Execute runs.
  void Locate(Error& e, const Program& program, const Stmt& stmt) const;
  // Raises QueryTimeout when the command's time is up.
  void CheckDeadline();

  void RunStatement(Program& program, const Stmt& stmt, State& state);
  // CREATE TABLE/INDEX/VIEW, DROP, ALTER TABLE ADD/DROP COLUMN and TRUNCATE TABLE.
  void RunSchemaStatement(const Stmt& stmt);

  // The value of an expression (EXEC arguments, SET @v, DECLARE @v = ...).
  Variant EvaluateValue(Program& program, const Expr& expr, State& state);

  // A value assigned to a variable takes the variable's declared type.
  static Variant ConvertTo(const Variant& value, const SqlType& type);

  void Assign(State& state, int slot, const Variant& value);
  void AssignArgument(State& state, const ProcedureParam& declared, const Variant& value);

  // SELECT @a = x, @b = y FROM ...: the variables take the values of the last row; no row
  // leaves them unchanged.
  void SelectAssign(Program& program, const SelectStmt& select, State& state);
  // DBCC USEROPTIONS: one result set of (Set Option, Value) rows, as SQL Server lists them.
  void UserOptions(State& state);

  // INSERT ... EXEC: the rows of the procedure's first result set.
  void InsertExec(Program& program, const InsertStmt& insert, State& state);

  void CreateTable(const CreateTableStmt& create);

  void Drop(const DropStmt& drop);

  void SelectInto(const SelectStmt& select, State& state);

  void CreateProcedure(const CreateProcedureStmt& create);

  // The parsed definition of a procedure created by CREATE PROCEDURE, or nullptr.
  std::shared_ptr<Program> StoredProcedure(std::string_view name);

  static Param* FindArgument(std::vector<Param>& params, std::string_view name, size_t position);

  void RunStoredProcedure(Program& program, std::vector<Param>& params, Result& result);

  void CallProcedure(std::string_view name, std::vector<Param>& params, Result& result);

  friend class ProcedureContextImpl;

  std::shared_ptr<DatabaseImpl> database_;
  sqlite3* db_;
  int sessionId_;
  // SET TRANSACTION ISOLATION LEVEL, numbered as sys.dm_exec_sessions shows it: 1 read
  // uncommitted, 2 read committed (the default), 3 repeatable read, 4 serializable, 5 snapshot.
  // SQLite reads committed data in every case; the level is kept so that callers can see it.
  int isolationLevel_ = 2;
  // The levels by number - 1, as SET TRANSACTION ISOLATION LEVEL names them.
  static constexpr std::string_view kIsolationLevels[] = {"READ UNCOMMITTED", "READ COMMITTED", "REPEATABLE READ",
                                                          "SERIALIZABLE", "SNAPSHOT"};
  Generator generator_;
  std::string identityInsert_;          // physical name (lower case) with IDENTITY_INSERT ON
  Variant lastIdentity_ = Variant::Null();  // @@IDENTITY
  int32_t rowCount_ = 0;                // @@ROWCOUNT
  int nestLevel_ = 0;                   // procedures running, as @@NESTLEVEL
  std::vector<std::string> tempTables_;  // physical names of this session's # tables
  // CREATE PROCEDURE definitions parsed by this session: lower-case name -> (text, program).
  std::unordered_map<std::string, std::pair<std::string, std::shared_ptr<Program>>> procedures_;
  // The command running now: its batch (for the lines of errors) and its deadline.
  bool inCall_ = false;
  const Program* topProgram_ = nullptr;
  std::string_view topText_;
  int32_t timeoutSeconds_ = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool timedOut_ = false;
};

}  // namespace engine
