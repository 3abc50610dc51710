// SetConnect: stores the import source after proving that it opens, and marks the item classes
// that the import fills.
#include "context/parse.h"
#include "import/import_data.h"
#include "import/source_login.h"
#include "platform/automation/error.h"
#include "services/messages.h"

namespace opvgl {
namespace {

constexpr const char* kOracleSource = "OpvglImport.SetConnect";
constexpr const char* kSetConnectSource = "OPVGLImport.ImportData.SetConnect";
constexpr const char* kNotAdministrator = "It must be Administrator to use this function.";
constexpr const char* kNamesMustBePlain =
    " must not contain ';', '=', '{' or '}' nor begin with a quote.";
constexpr const char* kMarkImportedClasses =
    "Update t_ItemClass Set FImport = 1 Where FItemClassID IN(1,2,3,8,47,48)";

// A server or database name becomes one entry of the connection string: a name that could end
// that entry and add or replace another (a password, the catalog) is refused, never stored.
void CheckSourceName(const std::string& sName, const char* sWhat) {
  if (!IsPlainEntryValue(sName)) {
    automation::Raise(kErrInvalidData, kSetConnectSource,
                      std::string("Invalid ") + sWhat + " name: a name" + kNamesMustBePlain);
  }
}

}  // namespace

// No error handler: errors reach the caller as raised, with the abort vote standing (except
// for the Oracle refusal, which votes complete before it raises).
bool ImportData::SetConnect(const std::string& sDsn, const std::string& sServerName,
                            const std::string& sDataBaseName) {
  GetObjectContext().SetAbort();
  InitContext(sDsn);
  if (DataSource->IsOracle()) {
    GetObjectContext().SetComplete();
    automation::Raise(automation::kInvalidProcedureCall, kOracleSource,
                      LoadMessage("对oracle数据库不支持与工业进销存的连接!"));
  }
  if (!IsAdminCaller()) {
    automation::Raise(kErrNoRight, kSetConnectSource, kNotAdministrator);
  }

  std::string sStored;
  if (!sServerName.empty() || !sDataBaseName.empty()) {
    CheckSourceName(sServerName, "server");
    CheckSourceName(sDataBaseName, "database");
    sStored = BuildStoredImportConnectString(sServerName, sDataBaseName);
    // The probe: a failure to open is raised unchanged and nothing is stored.
    ado::ConnectionPtr pProbe = ado::Connection::Create();
    pProbe->Open(WithSourceLogin(sStored), "", "");
    pProbe->Close();
  }
  SaveSystemProfile("ImportConnectString", sStored, "GL");
  DataSource->Connection()->Execute(kMarkImportedClasses);

  GetObjectContext().SetComplete();
  return true;
}

}  // namespace opvgl
