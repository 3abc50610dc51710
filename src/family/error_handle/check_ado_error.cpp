// The ADO error classifier stand-in (see check_ado_error.h).
#include "family/error_handle/check_ado_error.h"

#include "platform/automation/registry.h"

namespace family {

bool CheckADOErrorStandIn::IsError(const ado::ErrorItem& oError) {
  if (oError.SQLState.rfind("01", 0) == 0) return false;
  return oError.NativeError != 5701 && oError.NativeError != 5703;
}

void RegisterCheckADOError() {
  automation::RegisterClass(rxerrorhandle::kCheckADOErrorProgId,
                            [] { return std::make_shared<CheckADOErrorStandIn>(); });
}

}  // namespace family
