// Stand-in of the family's system profile component, ProgID "opvbase.systemprofile".
//
// GetProfile reads FValue of t_SystemProfile (FCategory, FKey; compared as the database
// compares texts, without regard to case) in the ledger named by the property string's
// "ConnectString", on a connection of its own. A missing row or a Null value gives "".
// Database errors are raised as the ADO layer raises them.
#pragma once

#include <string>
#include <vector>

#include "interfaces/system_profile_component.h"
#include "platform/automation/variant.h"

namespace family {

class SystemProfileStandIn : public opvbase::SystemProfile {
 public:
  std::string GetProfile(std::string& sDsn, const std::string& sCategory,
                         const std::string& sKey) override;

  automation::Variant InvokeByName(const std::string& name,
                                   std::vector<automation::Variant>& args) override;
};

// Registers the stand-in under "opvbase.systemprofile". Idempotent.
void RegisterSystemProfileComponent();

}  // namespace family
