// Whose view a ledger command shows (see ledger.h).
#include "cli/caller.h"
#include "cli/commands.h"
#include "cli/ledger.h"
#include "context/parse.h"

namespace glimport {
namespace {

using automation::Variant;

// The caller, or the user of --as.
int32_t ViewedUser(const ParsedOptions& options, const std::string& sConnect) {
  if (options.Has("as")) return LedgerUserID(family::OpenLedger(sConnect), *options.Get("as"));
  const std::optional<int32_t> caller = CallerUserID(sConnect);
  if (!caller) throw UsageError("the caller has no t_User row in this ledger; give --as");
  return *caller;
}

}  // namespace

int32_t LedgerUserID(const ado::ConnectionPtr& pConnection, const std::string& sUser) {
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandText = "SELECT FUserID FROM t_User WHERE FType = 0 AND (FName = ? OR CAST(FUserID AS varchar(20)) = ?)";
  pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 80, Variant(sUser)));
  pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 80, Variant(sUser)));
  ado::RecordsetPtr rs = pCommand->Execute();
  if (rs->State() != ado::adStateOpen || rs->Eof()) throw UsageError("no user '" + sUser + "' in t_User");
  return rs->Value(0).ToLong();
}

OptionSpec AsUserOptionSpec() {
  return {"as", true, "", "USER",
          "the user (a t_User id or name) whose view is shown; only administrators\n"
          "may show another user's view. Default: the caller"};
}

LedgerView::LedgerView(const ParsedOptions& options, const std::string& sGivenDsn)
    : lUser_(ViewedUser(options, family::ConnectStringOfDsn(sGivenDsn))),
      sDsn_(opvgl::WithProperty(sGivenDsn, "UserID", std::to_string(lUser_))),
      view_(family::ConnectStringOfDsn(sGivenDsn), lUser_) {}

}  // namespace glimport
