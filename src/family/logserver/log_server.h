// Stand-in of the family's log service, ProgID "OPVBase.LogServer".
//
// Writes the records into t_Log of the ledger named by the property string's "ConnectString"
// (on a connection that enlists in the caller's transaction when there is one), with the date
// and time of writing and the caller's user (the operating-system account mapped to t_User, as
// the security service maps it; 0 when it has none).
//   - WriteLog writes one record; the by-reference arguments come back unchanged.
//   - WriteBatchLog reads each item of the list late-bound as a keyed dictionary with the keys
//     "Text", "Number", "Detail", "MachineName" and "IP" (absent keys give "" and 0), writes
//     the records in list order and replaces the by-reference list with a new item list of the
//     same dictionaries, each given the "LogID" (t_Log.FLogID) of its record.
// Texts longer than their columns (t_Log) fail as the database fails them; every database
// error is raised as the ADO layer raises it, and nothing is returned then.
#pragma once

#include <string>

#include "interfaces/log_server.h"

namespace family {

class LogServerStandIn : public opvbase::LogServer {
 public:
  bool WriteLog(const std::string& sDsn, std::string& sText, int32_t& lNumber,
                const std::string& sDetail, std::string& sMachineName,
                std::string& sAddress) override;
  bool WriteBatchLog(const std::string& sDsn, automation::Variant& vItemList) override;

  automation::Variant InvokeByName(const std::string& name,
                                   std::vector<automation::Variant>& args) override;
};

// Registers the stand-in under "OPVBase.LogServer". Idempotent.
void RegisterLogServer();

}  // namespace family
