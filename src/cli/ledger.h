// The subcommands of `glimport ledger` (see cmd_ledger.cpp for their command lines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/ado.h"

namespace glimport {

int RunLedgerBalances(const std::vector<std::string>& args);
int RunLedgerPostAdjust(const std::vector<std::string>& args);
// Exit status 1 when some of the ids are referenced (they are listed), 0 when none is.
int RunLedgerInUse(const std::vector<std::string>& args);
int RunLedgerJournal(const std::vector<std::string>& args);

// The t_User id that sUser names (a number, or a user's FName); UsageError when none does.
int32_t LedgerUserID(const ado::ConnectionPtr& pConnection, const std::string& sUser);

}  // namespace glimport
