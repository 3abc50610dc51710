// Calls on the import component the way a client of the COM+ application makes them: the
// object is created by ProgID and every call runs through the host (its own transaction,
// decided by the object's votes).
#pragma once

#include <memory>

#include "import/import_data.h"

namespace glimport {

// A new ImportData, created by its ProgID. Each call publishes its property string, which
// points the family's services at the call's ledger (family/security/security_info.h).
std::shared_ptr<opvgl::ImportData> CreateImportData();

// The ledger's connection string: the "ConnectString" entry of the property string sDsn, read
// with CParse ("" when absent). Raises 457 when sDsn names a key twice.
std::string LedgerConnectString(const std::string& sDsn);

}  // namespace glimport
