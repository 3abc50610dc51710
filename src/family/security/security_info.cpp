// The security service stand-in (see security_info.h).
#include "family/security/security_info.h"

#include <pwd.h>
#include <unistd.h>

#include <mutex>

#include "family/security/run_ledger.h"
#include "interfaces/complus.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"

namespace family {
namespace {

using automation::Variant;

constexpr int32_t kAdministratorsGroup = 1;
constexpr const char* kAccessCheckSource = "OPVBase.SecurityInfo.AccessCheck";

std::mutex& LedgerMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& Ledger() {
  static std::string ledger;
  return ledger;
}

ado::RecordsetPtr Query(const ado::ConnectionPtr& pConnection, const std::string& sText,
                        const std::vector<Variant>& vValues) {
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandType = ado::adCmdText;
  pCommand->CommandText = sText;
  for (const Variant& v : vValues) {
    if (v.IsString()) {
      pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 255, v));
    } else {
      pCommand->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, v));
    }
  }
  return pCommand->Execute();
}

bool HasRow(const ado::RecordsetPtr& pRows) {
  return pRows && pRows->State() == ado::adStateOpen && !pRows->Eof();
}

// The user a ScopedViewAs of this thread answers for.
thread_local std::optional<int32_t> tViewedUser;

// The user the service answers for: the viewed one, else the caller's t_User row.
std::optional<int32_t> AnsweredUser(const ado::ConnectionPtr& pConnection) {
  if (tViewedUser) return tViewedUser;
  return FindUserByLogin(pConnection, CurrentAccountLogin());
}

}  // namespace

ado::ConnectionPtr OpenLedger(const std::string& sConnectString) {
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->Open(sConnectString);
  return pConnection;
}

bool IsAdministratorOn(const ado::ConnectionPtr& pConnection, int32_t lUserID) {
  return HasRow(Query(pConnection,
                      "Select u.FUserID From t_User u Inner Join t_Group g On g.FUserID = u.FUserID "
                      "Where u.FUserID = ? And g.FGroupID = ? And u.FForbidden = 0",
                      {Variant(lUserID), Variant(kAdministratorsGroup)}));
}

void AddLedgerAdministrator(const ado::ConnectionPtr& pConnection, const std::string& sLogin) {
  ado::CommandPtr pUser = ado::Command::Create();
  pUser->SetActiveConnection(pConnection);
  pUser->CommandText =
      "Insert Into t_User (FUserID, FName, FSID, FType, FDescription) "
      "Values (?, ?, ?, 0, 'administrator')";
  pUser->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0,
                                              Variant(kAdministratorUserID)));
  pUser->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 80,
                                              Variant(sLogin)));
  pUser->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 255,
                                              Variant(sLogin)));
  pUser->Execute();
  Query(pConnection, "Insert Into t_Group (FGroupID, FUserID) Values (?, ?)",
        {Variant(kAdministratorsGroup), Variant(kAdministratorUserID)});
}

std::string CurrentAccountLogin() {
  struct passwd* entry = getpwuid(geteuid());
  if (entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
  return "#" + std::to_string(geteuid());
}

void SetSecurityLedger(const std::string& sConnectString) {
  std::lock_guard<std::mutex> lock(LedgerMutex());
  Ledger() = sConnectString;
}

std::string SecurityLedger() {
  std::lock_guard<std::mutex> lock(LedgerMutex());
  return Ledger();
}

std::string CallLedger() {
  const std::string& sProperties = complus::GetObjectContext().CallProperties();
  if (sProperties.empty()) return SecurityLedger();
  return ConnectStringOfDsn(sProperties);
}

std::optional<int32_t> FindUserByLogin(const ado::ConnectionPtr& pConnection,
                                       const std::string& sLogin) {
  ado::RecordsetPtr pRows = Query(
      pConnection, "Select FUserID From t_User Where FSID = ? And FType = 0", {Variant(sLogin)});
  if (!HasRow(pRows)) return std::nullopt;
  return pRows->Value("FUserID").ToLong();
}

std::string ConnectStringOfDsn(const std::string& sDsn) {
  // Entries are "key=value;"; the connection string is braced because it holds ";".
  size_t pos = 0;
  while (pos < sDsn.size()) {
    size_t eq = sDsn.find('=', pos);
    if (eq == std::string::npos) return "";
    std::string sKey = automation::Trim(sDsn.substr(pos, eq - pos));
    size_t valueStart = sDsn.find_first_not_of(' ', eq + 1);
    if (valueStart == std::string::npos) valueStart = sDsn.size();
    std::string sValue;
    if (valueStart < sDsn.size() && sDsn[valueStart] == '{') {
      size_t close = sDsn.find('}', valueStart);
      sValue = sDsn.substr(valueStart + 1, close == std::string::npos ? std::string::npos
                                                                      : close - valueStart - 1);
      size_t semi = close == std::string::npos ? std::string::npos : sDsn.find(';', close);
      pos = semi == std::string::npos ? sDsn.size() : semi + 1;
    } else {
      size_t semi = sDsn.find(';', valueStart);
      sValue = sDsn.substr(valueStart, semi == std::string::npos ? std::string::npos
                                                                 : semi - valueStart);
      pos = semi == std::string::npos ? sDsn.size() : semi + 1;
    }
    if (automation::EqualsNoCase(sKey, "ConnectString")) return automation::Trim(sValue);
  }
  return "";
}

ScopedViewAs::ScopedViewAs(const std::string& sConnectString, int32_t lUserID) : previous_(tViewedUser) {
  ado::ConnectionPtr pConnection = OpenLedger(sConnectString);
  const std::optional<int32_t> caller = FindUserByLogin(pConnection, CurrentAccountLogin());
  if (!caller || (*caller != lUserID && !IsAdministratorOn(pConnection, *caller))) {
    automation::Raise(opvbase::kErrNoRight, "OPVBase.SecurityInfo.ViewAs",
                      "Only administrators may see the ledger as another user sees it.");
  }
  tViewedUser = lUserID;
}

ScopedViewAs::~ScopedViewAs() { tViewedUser = previous_; }

Variant SecurityInfoStandIn::GetCurrentUserID() {
  if (tViewedUser) return Variant(*tViewedUser);
  return Variant(RunUserID(*CurrentRunLedger()));
}

bool SecurityInfoStandIn::IsAdministrator(const Variant& vUser) {
  if (vUser.IsString() && vUser.ToString().find('=') != std::string::npos) {
    ado::ConnectionPtr pConnection = OpenLedger(ConnectStringOfDsn(vUser.ToString()));
    std::optional<int32_t> user = AnsweredUser(pConnection);
    return user && IsAdministratorOn(pConnection, *user);
  }
  int32_t lUserID = vUser.ToLong();
  if (lUserID < 0) return false;
  return IsAdministratorOn(CurrentRunLedger()->Connection, lUserID);
}

bool SecurityInfoStandIn::AccessCheck(const std::string& sDsn, int32_t& lObjectType,
                                      int32_t& lObjectID, int32_t& lAccessMask, bool bRaiseError,
                                      std::string& sProcName) {
  ado::ConnectionPtr pConnection = OpenLedger(ConnectStringOfDsn(sDsn));
  std::optional<int32_t> user = AnsweredUser(pConnection);
  bool granted = false;
  if (user) {
    granted = IsAdministratorOn(pConnection, *user);
    if (!granted) {
      ado::RecordsetPtr pRows = Query(
          pConnection,
          "Select FAccessMask From t_AccessControl Where FObjectType = ? "
          "And (FObjectID = 0 Or FObjectID = ?) "
          "And (FUserID = ? Or FUserID In (Select FGroupID From t_Group Where FUserID = ?))",
          {Variant(lObjectType), Variant(lObjectID), Variant(*user), Variant(*user)});
      int32_t lGranted = 0;
      if (pRows && pRows->State() == ado::adStateOpen) {
        for (; !pRows->Eof(); pRows->MoveNext()) lGranted |= pRows->Value(0).ToLong();
      }
      granted = (lGranted & lAccessMask) == lAccessMask;
    }
  }
  if (!granted && bRaiseError) {
    automation::Raise(opvbase::kErrNoRight, kAccessCheckSource,
                      "No right for " + sProcName + " (object type " + std::to_string(lObjectType) +
                          ", object " + std::to_string(lObjectID) + ").");
  }
  return granted;
}

Variant SecurityInfoStandIn::InvokeByName(const std::string& name, std::vector<Variant>& args) {
  auto is = [&](const char* member) {
    return automation::EqualsNoCase(name, member);
  };
  if (is("GetCurrentUserID") && args.empty()) return GetCurrentUserID();
  if (is("IsAdministrator") && args.size() == 1) return Variant(IsAdministrator(args[0]));
  if (is("AccessCheck") && args.size() == 6) {
    int32_t lType = args[1].ToLong();
    int32_t lId = args[2].ToLong();
    int32_t lMask = args[3].ToLong();
    std::string sProc = args[5].ToString();
    bool result = AccessCheck(args[0].ToString(), lType, lId, lMask, args[4].ToBool(), sProc);
    args[1] = Variant(lType);
    args[2] = Variant(lId);
    args[3] = Variant(lMask);
    args[5] = Variant(sProc);
    return Variant(result);
  }
  return automation::Object::InvokeByName(name, args);
}

void RegisterSecurityInfo() {
  automation::RegisterClass(opvbase::kSecurityInfoProgId,
                            [] { return std::make_shared<SecurityInfoStandIn>(); });
}

}  // namespace family
