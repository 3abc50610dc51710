#include "platform/ado/connection_impl.h"

#include "platform/ado/ado_errors.h"
#include "platform/ado/connection_string.h"
#include "platform/ado/enlistment.h"
#include "platform/ado/memory_recordset.h"

namespace ado {

ConnectionPtr Connection::Create() { return std::make_shared<ConnectionImpl>(); }

void ConnectionImpl::Open(const std::string& connectionString, const std::string& /*userId*/,
                          const std::string& /*password*/, int32_t /*options*/) {
  if (session_) {
    throw automation::Error(3705, kAdoSource, "Operation is not allowed when the object is open.");
  }
  errors_.clear();
  if (!connectionString.empty()) ConnectionString = connectionString;
  EngineTarget parsed = ParseEngineTarget(ConnectionString);
  if (!IsEngineProvider(parsed.sProvider)) {
    throw automation::Error(kNoProvider, kAdoSource,
                            "Provider cannot be found. It may not be properly installed.");
  }
  engine::Target target{parsed.sServer, parsed.sCatalog};
  try {
    // Without a server there is nothing to open (an empty connection string among others).
    if (target.server.empty()) {
      throw engine::Error(17, "08001", "SQL Server does not exist or access denied.");
    }
    session_ = OpenSession(target);
  } catch (const engine::Error& e) {
    errors_.push_back(ProviderErrorItem(e, kCannotOpen));
    throw automation::Error(kCannotOpen, kProviderSource, e.what());
  }
  FillProperties(target);
}

void ConnectionImpl::Close() {
  if (!session_) RaiseObjectClosed();
  session_.reset();
}

RecordsetPtr ConnectionImpl::Execute(const std::string& commandText, int32_t* recordsAffected,
                                     int32_t options) {
  ClearFailurePoint();
  bool procedure = options != -1 && (options & 0x0F) == adCmdStoredProc;
  engine::Result result;
  try {
    result = Run(CommandTimeout, [&](engine::Session& session) {
      std::vector<engine::Param> none;
      return procedure ? session.ExecuteProcedure(commandText, none)
                       : session.Execute(commandText, none);
    });
  } catch (const automation::Error&) {
    SetFailurePoint().CommandText = commandText;
    throw;
  }
  if (recordsAffected != nullptr) *recordsAffected = static_cast<int32_t>(result.rowsAffected);
  return FirstRecordset(result);
}

engine::Result ConnectionImpl::Run(
    int32_t iTimeout, const std::function<engine::Result(engine::Session&)>& fCall) {
  if (!session_) RaiseConnectionInvalid();
  errors_.clear();
  try {
    session_->SetCommandTimeout(iTimeout);
    return fCall(*session_);
  } catch (const engine::Error& e) {
    errors_.push_back(ProviderErrorItem(e, kErrorsInCommand));
    SetFailurePoint().Table = e.Table();
    SetFailurePoint().Column = e.Column();
    throw automation::Error(errors_.back().Number, kProviderSource, e.what());
  } catch (const automation::Error& e) {
    errors_.push_back(ErrorItem{e.Number(), e.Source(), e.Description(), 0, ""});
    throw;
  } catch (const std::exception& e) {
    errors_.push_back(ErrorItem{kErrorsInCommand, kProviderSource, e.what(), 0, "HY000"});
    throw automation::Error(kErrorsInCommand, kProviderSource, e.what());
  }
}

void ConnectionImpl::RaiseLayerError(const automation::Error& error) {
  errors_.clear();
  errors_.push_back(ErrorItem{error.Number(), error.Source(), error.Description(), 0, ""});
  throw error;
}

void ConnectionImpl::FillProperties(const engine::Target& target) {
  // What a SQL Server provider reports; the capability catalog of the data source reads these.
  // Chosen values:
  //   "DBMS Name" "Microsoft SQL Server", "DBMS Version" "08.00.2039" (the dialect the
  //   statements are written for); "Multiple Results" 1 (DBPROPVAL_MR_SUPPORTED: a batch may
  //   return several result sets, NextRecordset); "Like Escape Clause" "Y" (LIKE ... ESCAPE);
  //   "Integrity Enhancement Facility" True (keys, NOT NULL, defaults are enforced);
  //   function masks with the ODBC SQLGetInfo bits: "Numeric Functions" 0x00FFFFFF and
  //   "String Functions" 0x00FFFFFF (all 24 bits of each set), "System Functions" 7
  //   (USERNAME, DBNAME, IFNULL), "Time/Date Functions" 0x001FFFFF (all 21 bits).
  properties_.Set("Provider Name", "SQLOLEDB.DLL");
  properties_.Set("Provider Friendly Name", kProviderSource);
  properties_.Set("DBMS Name", "Microsoft SQL Server");
  properties_.Set("DBMS Version", "08.00.2039");
  properties_.Set("Data Source", target.server);
  properties_.Set("Data Source Name", target.server);
  properties_.Set("Server Name", target.server);
  properties_.Set("Current Catalog", target.catalog);
  properties_.Set("Multiple Results", static_cast<int32_t>(1));  // DBPROPVAL_MR_SUPPORTED
  properties_.Set("Like Escape Clause", "Y");
  properties_.Set("Integrity Enhancement Facility", true);
  properties_.Set("Numeric Functions", static_cast<int32_t>(0x00FFFFFF));
  properties_.Set("String Functions", static_cast<int32_t>(0x00FFFFFF));
  properties_.Set("System Functions", static_cast<int32_t>(0x00000007));
  properties_.Set("Time/Date Functions", static_cast<int32_t>(0x001FFFFF));
  properties_.Set("Identifier Case Sensitivity", static_cast<int32_t>(8));  // mixed, insensitive
  properties_.Set("Max Row Size", static_cast<int32_t>(8060));
}

RecordsetPtr FirstRecordset(engine::Result& result) {
  if (result.resultSets.empty()) return Recordset::Create();
  auto sets = std::make_shared<std::vector<engine::ResultSet>>(std::move(result.resultSets));
  return MemoryRecordset::FromResultSets(std::move(sets), 0);
}

}  // namespace ado
