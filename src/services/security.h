// Calls to the family's security service (OPVBase.SecurityInfo, interfaces/security_info.h).
//
// The service is created for each check through the object context (CreateInstance), so that
// it runs in the caller's transaction, and released when the check returns. Errors that the
// service raises (also its refusal &H80044010) reach the caller unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "context/data_source.h"
#include "interfaces/complus.h"

namespace opvgl {

// GetCurrentUserID of the service passed to its IsAdministrator: whether the caller, as the
// service identifies it (not the "UserID" of the property string), is an administrator.
bool IsAdminCaller(complus::ObjectContext& oContext);

// The service's AccessCheck with the PropsString of oDataSource's parse object, the object
// type, id and access mask, the raise flag True and the procedure name.
bool CheckObjectAccess(complus::ObjectContext& oContext, const CDataSource& oDataSource,
                       int32_t lObjectType, int32_t lObjectID, int32_t lAccessMask,
                       const std::string& sProcName);

// oDataSource.ParseObject()->UserID(): raises 13 for a missing or non-numeric "UserID".
int32_t GetUserID(const CDataSource& oDataSource);

}  // namespace opvgl
