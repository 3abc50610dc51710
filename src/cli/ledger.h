// Helpers shared by the subcommands of `glimport ledger` (each registers itself in its own file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "family/security/security_info.h"
#include "interfaces/ado.h"

namespace glimport {

// The t_User id that sUser names (a number, or a user's FName); UsageError when none does.
int32_t LedgerUserID(const ado::ConnectionPtr& pConnection, const std::string& sUser);

// --as USER: the user whose view a command shows (administrators only, for another user).
OptionSpec AsUserOptionSpec();

// The user whose view a ledger command shows, while the object lives: the caller, or the user
// of --as. The security service answers for that user meanwhile (family::ScopedViewAs), so an
// administrator sees what that user sees; for a caller who is not an administrator of the
// ledger, another user's view raises 0x80044010 (source "OPVBase.SecurityInfo.ViewAs").
// Without --as a caller who has no t_User row is a UsageError. Dsn() is the command's property
// string with UserID set to that user.
class LedgerView {
 public:
  LedgerView(const ParsedOptions& options, const std::string& sGivenDsn);
  LedgerView(const LedgerView&) = delete;
  LedgerView& operator=(const LedgerView&) = delete;

  int32_t UserID() const { return lUser_; }
  const std::string& Dsn() const { return sDsn_; }

 private:
  int32_t lUser_;
  std::string sDsn_;
  family::ScopedViewAs view_;
};

}  // namespace glimport
