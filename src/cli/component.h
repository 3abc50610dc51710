// Calls on the import component the way a client of the COM+ application makes them: the
// object is created by ProgID and every call runs through the host (its own transaction,
// decided by the object's votes).
#pragma once

#include <memory>
#include <string>

#include "import/import_data.h"

namespace glimport {

// A new ImportData, created by its ProgID. Before, the security service is pointed at the
// ledger of sDsn (the stand-in's ledger setting, family/security/security_info.h).
std::shared_ptr<opvgl::ImportData> CreateImportData(const std::string& sDsn);

// The ledger's connection string: the "ConnectString" entry of the property string sDsn, read
// with CParse ("" when absent). Raises 457 when sDsn names a key twice.
std::string LedgerConnectString(const std::string& sDsn);

}  // namespace glimport
