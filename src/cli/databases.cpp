#include "cli/databases.h"

#include "cli/options.h"
#include "interfaces/ado.h"
#include "platform/automation/variant.h"

namespace glimport {
namespace {

// A database name as a bracketed identifier: whatever it holds stays one name.
std::string BracketName(const std::string& sName) {
  std::string s = "[";
  for (char c : sName) {
    s += c;
    if (c == ']') s += ']';
  }
  return s + "]";
}

ado::ConnectionPtr OpenServer(const std::string& sServer) {
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->Open(ServerConnectString(sServer));
  return pConnection;
}

void ExecuteOnServer(const std::string& sServer, const std::string& sStatement) {
  ado::ConnectionPtr pConnection = OpenServer(sServer);
  pConnection->Execute(sStatement);
  pConnection->Close();
}

}  // namespace

std::string ServerConnectString(const std::string& sServer) {
  CheckEntryName(sServer, "server");
  return "Provider=SQLOLEDB.1;Data Source=" + sServer;
}

bool DatabaseExists(const std::string& sServer, const std::string& sDatabase) {
  ado::ConnectionPtr pConnection = OpenServer(sServer);
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandText = "SELECT DB_ID(?)";
  pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput,
                                                 static_cast<int32_t>(sDatabase.size() + 1),
                                                 automation::Variant(sDatabase)));
  ado::RecordsetPtr pRows = pCommand->Execute();
  bool bExists = !pRows->Eof() && !pRows->Value(0).IsNull();
  pConnection->Close();
  return bExists;
}

void CreateDatabase(const std::string& sServer, const std::string& sDatabase) {
  // A database that no connection string could name is never made.
  CheckEntryName(sDatabase, "database");
  ExecuteOnServer(sServer, "CREATE DATABASE " + BracketName(sDatabase));
}

void DropDatabase(const std::string& sServer, const std::string& sDatabase) {
  ExecuteOnServer(sServer, "DROP DATABASE " + BracketName(sDatabase));
}

}  // namespace glimport
