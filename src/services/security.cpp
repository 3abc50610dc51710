// Security service calls (see security.h).
#include "services/security.h"

#include "interfaces/security_info.h"

namespace opvgl {

// The service instance lives only for this call. The user it reports as current is handed straight
// back to it, so the answer never depends on the parse object's property string.
bool IsAdminCaller(complus::ObjectContext& oContext) {
  std::shared_ptr<opvbase::SecurityInfo> pSecurity =
      oContext.CreateInstance<opvbase::SecurityInfo>(opvbase::kSecurityInfoProgId);
  automation::Variant vUser = pSecurity->GetCurrentUserID();
  return pSecurity->IsAdministrator(vUser);
}

// Nothing here catches, so whatever the service raises with the raise flag True, including its
// refusal, reaches the caller unchanged.
bool CheckObjectAccess(complus::ObjectContext& oContext, const CDataSource& oDataSource,
                       int32_t lObjectType, int32_t lObjectID, int32_t lAccessMask,
                       const std::string& sProcName) {
  std::shared_ptr<opvbase::SecurityInfo> pSecurity =
      oContext.CreateInstance<opvbase::SecurityInfo>(opvbase::kSecurityInfoProgId);
  std::string sProc = sProcName;
  return pSecurity->AccessCheck(oDataSource.ParseObject()->PropsString(), lObjectType, lObjectID,
                                lAccessMask, true, sProc);
}

int32_t GetUserID(const CDataSource& oDataSource) { return oDataSource.ParseObject()->UserID(); }

}  // namespace opvgl
