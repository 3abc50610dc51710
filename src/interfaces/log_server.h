// OPVBase.LogServer: the family's log service.
//
// The shared ledger module obtains it through the object context (CreateInstance), so that it
// runs in the caller's transaction, and relies on:
//   - WriteLog(property string, text, number, detail, machine name, address): writes one log
//     record of the ledger that the property string names; True when it was written.
//   - WriteBatchLog(property string, item list): writes one record per item of the list (an
//     OPVCommon.ItemList of OPVCommon.KeyedDictionary records) and may replace the list in
//     its by-reference argument; True when they were written.
// Arguments that the family passes by reference are C++ references here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace opvbase {

inline constexpr const char* kLogServerProgId = "OPVBase.LogServer";

class LogServer : public automation::Object {
 public:
  virtual bool WriteLog(const std::string& sDsn, std::string& sText, int32_t& lNumber,
                        const std::string& sDetail, std::string& sMachineName,
                        std::string& sAddress) = 0;
  virtual bool WriteBatchLog(const std::string& sDsn, automation::Variant& vItemList) = 0;
};

}  // namespace opvbase
