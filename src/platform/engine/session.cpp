#include "platform/engine/session_impl.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/automation/error.h"
#include "platform/engine/functions.h"
#include "platform/engine/parser.h"
#include "platform/engine/procedures.h"
#include "platform/engine/sql_trace.h"
#include "platform/engine/tokenizer.h"
#include "platform/engine/values.h"

namespace engine {

class SessionImpl::RecordIdentitiesOnReturn {
 public:
  explicit RecordIdentitiesOnReturn(DatabaseImpl& database) : database_(database) {}
  ~RecordIdentitiesOnReturn() noexcept(false) {
    if (std::uncaught_exceptions() > exceptions_) {
      try {
        database_.RecordIdentities();
      } catch (...) {
      }
      return;
    }
    database_.RecordIdentities();
  }

 private:
  DatabaseImpl& database_;
  int exceptions_ = std::uncaught_exceptions();
};

SessionImpl::SessionImpl(std::shared_ptr<DatabaseImpl> database)
    : database_(std::move(database)), db_(database_->Handle()),
      sessionId_(database_->NewSessionId()), generator_(database_->GetCatalog(), sessionId_) {}

SessionImpl::~SessionImpl() {
  for (const std::string& physical : tempTables_) {
    std::string sql = "DROP TABLE IF EXISTS temp.";
    AppendQuoted(sql, physical);
    sql += "; DELETE FROM temp.\"__identity\" WHERE tbl = ";
    AppendStringLiteral(sql, physical);
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }
  if (!tempTables_.empty()) database_->GetCatalog().Invalidate();
}

// The outermost call of a command: it starts the command's deadline (SQLite's progress handler
// interrupts a long statement; the WHILE interpreter looks at the clock on every round), and
// when the call fails, gives the error a line and, after a timeout, rolls back the session's
// transaction and raises QueryTimeout instead.
class SessionImpl::OuterCall {
 public:
  explicit OuterCall(SessionImpl& session) : session_(session), outer_(!session.inCall_) {
    if (!outer_) return;
    session_.inCall_ = true;
    session_.timedOut_ = false;
    if (session_.timeoutSeconds_ > 0) {
      session_.deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(session_.timeoutSeconds_);
      sqlite3_progress_handler(session_.db_, 1000, &OuterCall::Progress, &session_);
    }
  }
  ~OuterCall() {
    if (!outer_) return;
    session_.inCall_ = false;
    session_.topProgram_ = nullptr;
    session_.topText_ = {};
    if (session_.deadline_) sqlite3_progress_handler(session_.db_, 0, nullptr, nullptr);
    session_.deadline_.reset();
  }
  OuterCall(const OuterCall&) = delete;
  OuterCall& operator=(const OuterCall&) = delete;

  template <typename Body>
  Result Run(Body body) {
    if (!outer_) return body();
    try {
      return body();
    } catch (Error& e) {
      if (!session_.timedOut_) {
        if (e.Line() == 0) e.SetLine(1);
        throw;
      }
    } catch (...) {
      if (!session_.timedOut_) throw;
    }
    // A timed-out command leaves no open transaction behind.
    if (session_.database_->TranCount() > 0) {
      try {
        session_.database_->RecordIdentities();
        session_.database_->RollbackTran("");
      } catch (...) {
      }
    }
    throw QueryTimeout();
  }

 private:
  static int Progress(void* context) {
    auto* session = static_cast<SessionImpl*>(context);
    if (session->deadline_ && std::chrono::steady_clock::now() >= *session->deadline_) {
      session->timedOut_ = true;
      return 1;
    }
    return 0;
  }

  SessionImpl& session_;
  bool outer_;
};

void SessionImpl::CheckDeadline() {
  if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
    timedOut_ = true;
    throw QueryTimeout();
  }
}

void SessionImpl::Locate(Error& e, const Program& program, const Stmt& stmt) const {
  if (e.Line() != 0 || &program != topProgram_) return;
  // The Program may have been parsed from another text of the same shape: find the statement's
  // first token in this text.
  const std::vector<Token> tokens = Tokenize(topText_);
  const uint32_t offset = stmt.token < tokens.size() ? tokens[stmt.token].offset : stmt.offset;
  e.SetLine(LineAt(topText_, offset));
}

Result SessionImpl::Execute(std::string_view batch, std::vector<Param>& params) {
  OuterCall call(*this);
  return call.Run([&] {
    database_->GetCatalog().Refresh();
    PlanCache::Plan plan = database_->Plans().Lookup(batch, sessionId_);
    const std::shared_ptr<Program>& program = plan.program;
    if (!topProgram_) {
      topProgram_ = program.get();
      topText_ = batch;
    }
    Result result;
    std::vector<Variant> variables(static_cast<size_t>(program->batch.variableCount), Variant::Null());
    std::vector<SqlType> types(variables.size());
    State state{params, result, variables, types, program->batch.parameterCount, &plan.literals};
    RecordIdentitiesOnReturn record(*database_);
    for (const StmtPtr& stmt : program->batch.statements) {
      Run(*program, *stmt, state);
      if (state.returned) break;
    }
    if (state.error) throw *state.error;
    return result;
  });
}

Result SessionImpl::ExecuteProcedure(std::string_view name, std::vector<Param>& params) {
  OuterCall call(*this);
  return call.Run([&] {
    database_->GetCatalog().Refresh();
    Result result;
    RecordIdentitiesOnReturn record(*database_);
    CallProcedure(name, params, result);
    return result;
  });
}

// Errors after which SQL Server goes on with the next statement of the batch.
bool SessionImpl::EndsOnlyTheStatement(int native) {
  switch (native) {
    case 272: case 273: case 512: case 515: case 544: case 545: case 547: case 2601: case 2627:
    case 8115: case 8134: case 8152:
      return true;
    default:
      return false;
  }
}

void SessionImpl::PrepareSql(Prepared& p) {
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
  TraceSql(db_, p.sql);
}

void SessionImpl::Bind(Prepared& p, const State& state) {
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
    } else if (int k = index - state.parameterCount - variables; k < Generator::kSessionValueCount) {
      BindVariant(p.stmt, index + 1, SessionValue(k));
    } else {
      BindLiteral(p, index, k - Generator::kSessionValueCount, state);
    }
  }
}

void SessionImpl::BindLiteral(const Prepared& p, int index, int slot, const State& state) {
  const Variant& value = state.literals->at(static_cast<size_t>(slot));
  std::string canonical;
  if (!p.dateLiterals.empty() && std::find(p.dateLiterals.begin(), p.dateLiterals.end(), slot) != p.dateLiterals.end()) {
    // A text compared with a datetime converts to it, as the text written in place does.
    if (!CanonicalDateText(value.ToString(), canonical)) {
      throw MakeError(241, "Conversion failed when converting date and/or time from character string.");
    }
    sqlite3_bind_text(p.stmt, index + 1, canonical.data(), static_cast<int>(canonical.size()), SQLITE_TRANSIENT);
    return;
  }
  BindVariant(p.stmt, index + 1, value);
}

Variant SessionImpl::SessionValue(int k) const {
  switch (k) {
    case 0: return lastIdentity_;
    case 1: return Variant(rowCount_);
    case 2: return Variant(static_cast<int32_t>(database_->TranCount()));
    case Generator::kIsolationLevelValue: return Variant(static_cast<int32_t>(isolationLevel_));
    default: return Variant(static_cast<int32_t>(sessionId_));
  }
}

void SessionImpl::DescribeColumns(Prepared& p) {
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
void SessionImpl::RunPrepared(Prepared& p, State& state, bool countRows, std::string_view statement) {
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
    throw SqliteError(rc, message, statement);
  }
  sqlite3_reset(p.stmt);
  if (rows) FillUnknownColumnTypes(*rows);
  if (countRows) state.result.rowsAffected = sqlite3_changes64(db_);
  rowCount_ = countRows ? static_cast<int32_t>(sqlite3_changes64(db_)) : rows ? static_cast<int32_t>(rows->rows.size()) : 0;
}

void SessionImpl::FillUnknownColumnTypes(ResultSet& rows) {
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
void SessionImpl::RememberIdentity(const Prepared& p) {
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

int64_t SessionImpl::Evaluate(Program& program, const Stmt& owner, const Expr& condition, State& state) {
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

void SessionImpl::Run(Program& program, const Stmt& stmt, State& state) {
  try {
    RunAndLocate(program, stmt, state);
  } catch (Error& e) {
    Locate(e, program, stmt);
    throw;
  }
}

void SessionImpl::RunAndLocate(Program& program, const Stmt& stmt, State& state) {
  CheckDeadline();
  if (stmt.kind == StmtKind::Block || stmt.kind == StmtKind::If || stmt.kind == StmtKind::While) {
    RunStatement(program, stmt, state);
    return;
  }
  try {
    RunStatement(program, stmt, state);
  } catch (const Error& e) {
    if (!EndsOnlyTheStatement(e.NativeError()) || timedOut_) throw;
    if (!state.error) {
      state.error = e;
      Locate(*state.error, program, stmt);
    }
  }
}

void SessionImpl::RunStatement(Program& program, const Stmt& stmt, State& state) {
  database_->CheckUsable();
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
      if (insert.exec) {
        InsertExec(program, insert, state);
        return;
      }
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
      if (!p.identityTable.empty()) {
        database_->NoteIdentityInsert(p.identityTable, p.identitySchema == "temp.");
        database_->ApplyIdentityFloor(p.identityTable, p.identitySchema == "temp.", p.identityIsRowid);
      }
      RunPrepared(p, state, true);
      if (!p.identityTable.empty() && state.result.rowsAffected > 0) RememberIdentity(p);
      return;
    }
    case StmtKind::Update: {
      const auto& update = static_cast<const UpdateStmt&>(stmt);
      Prepared& p = Compiled(program, stmt, [&](Prepared&) { return generator_.Update(update); });
      RunPrepared(p, state, true, "UPDATE");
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
        if (!EndsOnlyTheStatement(e.NativeError()) || timedOut_) throw;
        if (!state.error) {
          state.error = e;
          Locate(*state.error, program, stmt);
        }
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
    case StmtKind::SetOption: {
      const auto& set = static_cast<const SetOptionStmt&>(stmt);
      if (set.option == "ISOLATION LEVEL") {
        for (size_t i = 0; i < std::size(kIsolationLevels); ++i) {
          if (set.value == kIsolationLevels[i]) isolationLevel_ = static_cast<int>(i) + 1;
        }
      }
      return;
    }
    case StmtKind::UserOptions:
      UserOptions(state);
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
    case StmtKind::CreateIndex:
    case StmtKind::CreateView:
    case StmtKind::Drop:
    case StmtKind::AlterAdd:
    case StmtKind::AlterDropColumns:
    case StmtKind::Truncate:
      RunSchemaStatement(stmt);
      return;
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
      while (!state.returned && Evaluate(program, stmt, *loop.condition, state) != 0) {
        Run(program, *loop.body, state);
        CheckDeadline();
      }
      return;
    }
    case StmtKind::CreateProcedure:
      CreateProcedure(static_cast<const CreateProcedureStmt&>(stmt));
      return;
    case StmtKind::Transaction: {
      const auto& tran = static_cast<const TransactionStmt&>(stmt);
      switch (tran.action) {
        case TransactionStmt::Action::Begin: database_->BeginTran(tran.name); break;
        case TransactionStmt::Action::Commit: database_->CommitTran(); break;
        case TransactionStmt::Action::Rollback:
          // Counters moved by the rolled-back work are kept in the ledger first.
          database_->RecordIdentities();
          database_->RollbackTran(tran.name);
          break;
      }
      return;
    }
    case StmtKind::CreateDatabase: {
      if (database_->InTransaction()) {
        throw MakeError(226, "CREATE DATABASE statement not allowed within multi-statement transaction.");
      }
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
