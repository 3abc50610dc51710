// The system profile component stand-in (see system_profile.h).
#include "family/sysprofile/system_profile.h"

#include "family/security/security_info.h"
#include "interfaces/ado.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"

namespace family {

using automation::Variant;

std::string SystemProfileStandIn::GetProfile(std::string& sDsn, const std::string& sCategory,
                                             const std::string& sKey) {
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->Open(ConnectStringOfDsn(sDsn));
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandText = "Select FValue From t_SystemProfile Where FCategory = ? And FKey = ?";
  pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 30, Variant(sCategory)));
  pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, 30, Variant(sKey)));
  ado::RecordsetPtr pRows = pCommand->Execute();
  if (pRows->State() != ado::adStateOpen || pRows->Eof() || pRows->Value(0).IsNull()) return "";
  return pRows->Value(0).ToString();
}

Variant SystemProfileStandIn::InvokeByName(const std::string& name, std::vector<Variant>& args) {
  if (automation::EqualsNoCase(name, "GetProfile") && args.size() == 3) {
    std::string sDsn = args[0].ToString();
    Variant vValue(GetProfile(sDsn, args[1].ToString(), args[2].ToString()));
    args[0] = Variant(sDsn);
    return vValue;
  }
  return Object::InvokeByName(name, args);
}

void RegisterSystemProfileComponent() {
  automation::RegisterClass<SystemProfileStandIn>(opvbase::kSystemProfileProgId);
}

}  // namespace family
