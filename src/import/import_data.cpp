// ImportData: construction, context set-up, profile access, messages and registration.
#include "import/import_data.h"

#include "import/source_login.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "services/messages.h"
#include "services/security.h"
#include "services/system_profile.h"

namespace opvgl {

using automation::Variant;

ImportData::ImportData() = default;

// Parse and DataSource are released in this order; nothing else is done.
ImportData::~ImportData() {
  Parse.reset();
  DataSource.reset();
}

void ImportData::InitContext(const std::string& sDsn) {
  Parse = std::make_shared<CParse>();
  if (!Parse->ParseString(sDsn)) {
    automation::Raise(kErrConversion, "ParseString", "");
  }
  DataSource = std::make_shared<CDataSource>();
  DataSource->SetParseObject(Parse);
  // The services created for this call (security, vouchers) answer for this call's ledger.
  GetObjectContext().SetCallProperties(sDsn);
}

std::string ImportData::GetImportConnectString() {
  Variant vStored = opvgl::GetSystemProfile(*DataSource, "ImportConnectString", "GL", Variant(""));
  std::string sStored = vStored.IsNull() ? std::string() : vStored.ToString();
  return WithSourceLogin(sStored);
}

Variant ImportData::GetSystemProfile(const std::string& sKey, const std::string& sCategory,
                                     const std::optional<Variant>& vDefault) {
  return opvgl::GetSystemProfile(*DataSource, sKey, sCategory, vDefault);
}

Variant ImportData::GetRPSystemProfile(const std::string& sKey, const std::string& sCategory,
                                       const std::optional<Variant>& vDefault) {
  return opvgl::GetRPSystemProfile(*DataSource, sKey, sCategory, vDefault);
}

void ImportData::SaveSystemProfile(const std::string& sKey, const std::string& sValue,
                                   const std::string& sCategory) {
  opvgl::SaveSystemProfile(*DataSource, sKey, sValue, sCategory);
}

std::string ImportData::LoadMessage(const std::string& sText) const {
  return TranslateText(sText, Parse ? Parse->LanguageID() : std::string());
}

bool ImportData::IsAdminCaller() { return opvgl::IsAdminCaller(GetObjectContext()); }

void RegisterImportData() {
  automation::RegisterClass(kImportDataProgId,
                            [] { return automation::ObjectPtr(std::make_shared<ImportData>()); });
}

}  // namespace opvgl
