// The GL voucher of each source voucher, kept in the source table kVoucherLinkTable
// (FInterID, FGLInterID, FGLNumber). The table has no rowversion, so recording a link does not
// make the voucher look changed to the next import.
#pragma once

#include <cstdint>

#include "interfaces/ado.h"

namespace family {

// True when ps_Voucher holds the source voucher lInterID. Reads only.
bool SourceVoucherExists(const ado::ConnectionPtr& pConnection, int32_t lInterID);

// Records (or replaces) the GL voucher id and number of the source voucher lInterID and returns
// true; returns false, recording nothing, when ps_Voucher has no such voucher.
bool StoreVoucherLink(const ado::ConnectionPtr& pConnection, int32_t lInterID,
                      int32_t lGLInterID, int32_t lGLNumber);

}  // namespace family
