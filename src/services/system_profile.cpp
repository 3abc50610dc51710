// Statements of the profile store (see system_profile.h).
#include "services/system_profile.h"

namespace opvgl {
namespace {

using automation::Variant;

// Each statement binds its markers in order. The readers therefore append category before key, and
// the update appends value, category, key. Swapping the Append calls would compare the key against
// FCategory.
constexpr const char* kSelectProfile =
    "Select FValue From t_SystemProfile Where FCategory = ? And FKey = ?";
constexpr const char* kSelectRPProfile =
    "Select FValue From t_RP_SystemProfile Where FCategory = ? And FKey = ?";
constexpr const char* kSelectLevel8Profile =
    "Select FValue From t_SystemProfile Where FCategory = ? And FKey = ? And FLevel='8'";
constexpr const char* kUpdateProfile =
    "Update t_SystemProfile Set FValue = ? Where FCategory = ? And FKey = ?";
// Declared sizes of the adVarChar parameters: 30 for category and key, 255 for the stored value.
constexpr int32_t kNameSize = 30;
constexpr int32_t kValueSize = 255;

// Runs one of the reader statements; iTimeout < 0 leaves the command's default.
Variant ReadProfile(const ado::ConnectionPtr& pConnection, const char* sStatement,
                    const std::string& sKey, const std::string& sCategory,
                    const std::optional<Variant>& vDefault, int32_t iTimeout) {
  // A fresh command is built for each call, so reads share no command state. With iTimeout 0, the
  // usual case, ADO waits without limit; GetRPSystemProfile passes -1 to keep the command's own
  // default.
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandType = ado::adCmdText;
  if (iTimeout >= 0) pCommand->CommandTimeout = iTimeout;
  pCommand->CommandText = sStatement;
  pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, kNameSize,
                                                 Variant(sCategory)));
  pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, kNameSize,
                                                 Variant(sKey)));
  ado::RecordsetPtr pRows = pCommand->Execute();
  // Only the first row counts. A recordset that is not open, or is at EOF, falls through to the
  // default. FValue is returned as stored, so a Null field comes back as Null, not as vDefault.
  if (pRows->State() == ado::adStateOpen && !pRows->Eof()) return pRows->Value("FValue");
  // An absent vDefault yields the empty text: GetSystemProfile(ds, "K", "C") on a missing row
  // returns "".
  return vDefault ? *vDefault : Variant(std::string());
}

}  // namespace

Variant GetSystemProfile(const CDataSource& oDataSource, const std::string& sKey,
                         const std::string& sCategory, const std::optional<Variant>& vDefault) {
  return ReadProfile(oDataSource.Connection(), kSelectProfile, sKey, sCategory, vDefault, 0);
}

Variant GetSystemProfile(const ado::ConnectionPtr& pConnection, const std::string& sKey,
                         const std::string& sCategory, const std::optional<Variant>& vDefault) {
  return ReadProfile(pConnection, kSelectProfile, sKey, sCategory, vDefault, 0);
}

Variant GetRPSystemProfile(const CDataSource& oDataSource, const std::string& sKey,
                           const std::string& sCategory, const std::optional<Variant>& vDefault) {
  return ReadProfile(oDataSource.Connection(), kSelectRPProfile, sKey, sCategory, vDefault, -1);
}

// The level filter is a literal in the statement, so only rows whose FLevel is the text '8' are
// seen. A matching category and key at another level reads as missing.
Variant GetSystemProfileLevel8(const CDataSource& oDataSource, const std::string& sKey,
                               const std::string& sCategory,
                               const std::optional<Variant>& vDefault) {
  return ReadProfile(oDataSource.Connection(), kSelectLevel8Profile, sKey, sCategory, vDefault, 0);
}

// Runs an UPDATE and never examines the affected-row count, so a missing category and key changes
// nothing and reports nothing. Unlike the readers, it leaves the command time-out at its default.
void SaveSystemProfile(const CDataSource& oDataSource, const std::string& sKey,
                       const std::string& sValue, const std::string& sCategory) {
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(oDataSource.Connection());
  pCommand->CommandType = ado::adCmdText;
  pCommand->CommandText = kUpdateProfile;
  pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, kValueSize,
                                                 Variant(sValue)));
  pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, kNameSize,
                                                 Variant(sCategory)));
  pCommand->Append(ado::Command::CreateParameter("", ado::adVarChar, ado::adParamInput, kNameSize,
                                                 Variant(sKey)));
  pCommand->Execute();
}

}  // namespace opvgl
