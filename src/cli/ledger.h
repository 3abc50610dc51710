// Helpers shared by the subcommands of `glimport ledger` (each registers itself in its own file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/options.h"
#include "interfaces/ado.h"

namespace glimport {

// The t_User id that sUser names (a number, or a user's FName); UsageError when none does.
int32_t LedgerUserID(const ado::ConnectionPtr& pConnection, const std::string& sUser);

// --as USER: the user whose view a command shows (administrators only, for another user).
OptionSpec AsUserOptionSpec();

}  // namespace glimport
