#include "platform/engine/session_impl.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/automation/error.h"
#include "platform/engine/parser.h"
#include "platform/engine/procedures.h"
#include "platform/engine/tokenizer.h"
#include "platform/engine/values.h"

namespace engine {

void SessionImpl::CreateProcedure(const CreateProcedureStmt& create) {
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
std::shared_ptr<Program> SessionImpl::StoredProcedure(std::string_view name) {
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

Param* SessionImpl::FindArgument(std::vector<Param>& params, std::string_view name, size_t position) {
  for (Param& param : params) {
    std::string_view own = param.name;
    if (!own.empty() && own.front() == '@') own.remove_prefix(1);
    if (!own.empty() && EqualsNoCase(own, name)) return &param;
  }
  size_t index = 0;
  for (Param& param : params) {
    if (param.direction == Direction::ReturnValue) continue;
    if (index == position) return param.name.empty() ? &param : nullptr;
    ++index;
  }
  return nullptr;
}

// A text argument that does not convert to its parameter's type fails as SQL Server's call
// does (8114, naming both types), not with the 245/241 of an assignment to a variable.
void SessionImpl::AssignArgument(State& state, const ProcedureParam& declared, const Variant& value) {
  try {
    Assign(state, declared.slot, value);
  } catch (const Error& error) {
    const bool conversion = error.NativeError() == 245 || error.NativeError() == 241;
    if (!conversion || value.Type() != automation::VarType::String) throw;
    std::string target = declared.type.base == BaseType::Decimal ? "numeric" : declared.type.ToString();
    throw MakeError(8114, "Error converting data type varchar to " + target + ".");
  }
}

void SessionImpl::RunStoredProcedure(Program& program, std::vector<Param>& params, Result& result) {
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
      AssignArgument(state, declared, argument->value);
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

void SessionImpl::CallProcedure(std::string_view name, std::vector<Param>& params, Result& result) {
  if (nestLevel_ >= kMaxProcedureNesting) {
    throw MakeError(217, "Maximum stored procedure, function, trigger, or view nesting level exceeded (limit " +
                             std::to_string(kMaxProcedureNesting) + ").");
  }
  ++nestLevel_;
  struct Leave {
    int& level;
    ~Leave() { --level; }
  } leave{nestLevel_};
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

Param* ProcedureContextImpl::Find(std::string_view name, size_t position) {
  std::string_view bare = name;
  if (!bare.empty() && bare.front() == '@') bare.remove_prefix(1);
  for (Param& param : params_) {
    std::string_view own = param.name;
    if (!own.empty() && own.front() == '@') own.remove_prefix(1);
    if (!own.empty() && EqualsNoCase(own, bare)) return &param;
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

void SessionImpl::InsertExec(Program& program, const InsertStmt& insert, State& state) {
  // The rows of the procedure's first result set go into the table through a parameterised
  // INSERT ... VALUES whose markers are the result's columns.
  std::vector<Param> callParams;
  for (const ExecArg& arg : insert.exec->args) {
    Param param;
    param.name = arg.name.empty() ? "" : arg.name.substr(1);
    param.value = EvaluateValue(program, *arg.value, state);
    callParams.push_back(std::move(param));
  }
  Result produced;
  CallProcedure(insert.exec->procedure, callParams, produced);
  if (produced.resultSets.empty()) {
    state.result.rowsAffected = 0;
    return;
  }
  const ResultSet& rows = produced.resultSets.front();
  std::string text = "INSERT INTO ";
  AppendQuoted(text, insert.table);
  if (!insert.columns.empty()) {
    text += " (";
    for (size_t i = 0; i < insert.columns.size(); ++i) {
      if (i) text += ", ";
      AppendQuoted(text, insert.columns[i]);
    }
    text += ")";
  }
  text += " VALUES (";
  for (size_t i = 0; i < rows.columns.size(); ++i) text += i ? ", ?" : "?";
  text += ")";
  int64_t inserted = 0;
  for (const auto& row : rows.rows) {
    std::vector<Param> values(row.size());
    for (size_t i = 0; i < row.size(); ++i) values[i].value = row[i];
    Result one = Execute(text, values);
    inserted += std::max<int64_t>(one.rowsAffected, 0);
  }
  state.result.rowsAffected = inserted;
}

}  // namespace engine
