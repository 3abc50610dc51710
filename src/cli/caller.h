// Who runs glimport, as the family's security service sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace glimport {

// The login name of the operating-system account that runs the process.
std::string CallerLoginName();

// The caller's FUserID in the GL database of sConnectString, or nullopt when the account has
// no user row there or the database cannot be read.
std::optional<int32_t> CallerUserID(const std::string& sConnectString);

}  // namespace glimport
