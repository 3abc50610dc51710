// The caller as the security service sees it (see caller.h).
#include "cli/caller.h"

#include <exception>

#include "family/security/security_info.h"
#include "interfaces/ado.h"

namespace glimport {

std::string CallerLoginName() { return family::CurrentAccountLogin(); }

std::optional<int32_t> CallerUserID(const std::string& sConnectString) {
  try {
    ado::ConnectionPtr pConnection = ado::Connection::Create();
    pConnection->CursorLocation = ado::adUseClient;
    pConnection->Open(sConnectString);
    return family::FindUserByLogin(pConnection, CallerLoginName());
  } catch (const std::exception&) {
    // No database yet, or no t_User: the property string goes without a UserID.
    return std::nullopt;
  }
}

}  // namespace glimport
