// Stand-in of the family's security service, ProgID "OPVBase.SecurityInfo".
//
// Who the caller is: the operating-system account that runs the process (getpwuid(geteuid())),
// mapped to the ledger's t_User by login name (t_User.FSID = the login; groups have FType 1).
// The only other identity the service answers for is the one an administrator opens a
// ScopedViewAs for (below); tests that need another caller register a fake under the ProgID.
//
// Which ledger: AccessCheck and IsAdministrator(property string) use the "ConnectString" of
// the property string they receive. GetCurrentUserID and IsAdministrator(user id) receive no
// property string; they use the ledger of the call they serve (CallLedger): the property
// string that the calling component published in its object context, so that a process that
// serves several ledgers answers each call for its own. They run on the run's connection
// (run_ledger.h), and GetCurrentUserID looks the user up once per run.
//
// Rights:
//   - GetCurrentUserID(): the FUserID of the caller's t_User row, or -1 when there is none.
//   - IsAdministrator(user): True when the user (a user id, or the caller of a property string)
//     is a member of the administrators group (t_Group row with FGroupID 1) and not forbidden
//     (t_User.FForbidden = 0).
//   - AccessCheck(...): administrators may do everything; other users what t_AccessControl
//     grants to them or to one of their groups: a row for the object type, with FObjectID 0 or
//     the object id, whose FAccessMask holds every bit asked for. A refusal raises &H80044010
//     (source "OPVBase.SecurityInfo.AccessCheck") when bRaiseError is True, else returns False.
// Database errors are raised as the ADO layer raises them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "interfaces/ado.h"
#include "interfaces/security_info.h"

namespace family {

class SecurityInfoStandIn : public opvbase::SecurityInfo {
 public:
  automation::Variant GetCurrentUserID() override;
  bool IsAdministrator(const automation::Variant& vUser) override;
  bool AccessCheck(const std::string& sDsn, int32_t& lObjectType, int32_t& lObjectID,
                   int32_t& lAccessMask, bool bRaiseError, std::string& sProcName) override;

  automation::Variant InvokeByName(const std::string& name,
                                   std::vector<automation::Variant>& args) override;
};

// While it lives, the service answers on this thread for lUserID in place of the caller
// (GetCurrentUserID, IsAdministrator of a property string, AccessCheck), so that an
// administrator can see what that user sees. Opening one for a user other than the caller
// needs the caller to be an administrator of the ledger of sConnectString; otherwise it raises
// 0x80044010 (source "OPVBase.SecurityInfo.ViewAs") and changes nothing. The destructor
// restores what the thread answered for before. Not copyable.
class ScopedViewAs {
 public:
  ScopedViewAs(const std::string& sConnectString, int32_t lUserID);
  ~ScopedViewAs();
  ScopedViewAs(const ScopedViewAs&) = delete;
  ScopedViewAs& operator=(const ScopedViewAs&) = delete;

 private:
  std::optional<int32_t> previous_;
};

// The login name of the account that runs the process.
std::string CurrentAccountLogin();

// The ledger of calls that carry no property string and serve no component call (tools and
// tests that call the services directly).
void SetSecurityLedger(const std::string& sConnectString);
std::string SecurityLedger();

// The ADO connection string of the ledger of the current call: the "ConnectString" of the
// property string published in the object context of the call (complus::ObjectContext::
// CallProperties), or SecurityLedger() when no call published one.
std::string CallLedger();

// The FUserID that t_User maps sLogin to on pConnection, or nullopt.
std::optional<int32_t> FindUserByLogin(const ado::ConnectionPtr& pConnection,
                                       const std::string& sLogin);

// A new client-side connection to the ledger of an ADO connection string.
ado::ConnectionPtr OpenLedger(const std::string& sConnectString);

// True when lUserID is a member of the administrators group (1) and not forbidden.
bool IsAdministratorOn(const ado::ConnectionPtr& pConnection, int32_t lUserID);

// The user id that a new ledger gives its administrator.
inline constexpr int32_t kAdministratorUserID = 16;

// Makes sLogin the administrator of a new ledger, as this stand-in recognises one: t_User
// kAdministratorUserID (16) with FName and FSID = sLogin and FDescription 'administrator',
// member of the administrators group 1. Runs on pConnection (inside its transaction, if any).
// Database errors pass through unchanged (2627 when the ledger has user 16 already).
void AddLedgerAdministrator(const ado::ConnectionPtr& pConnection, const std::string& sLogin);

// The "ConnectString" entry of a property string (braced or plain), or "".
std::string ConnectStringOfDsn(const std::string& sDsn);

// Registers the stand-in under "OPVBase.SecurityInfo". Idempotent.
void RegisterSecurityInfo();

}  // namespace family
