// The DBMS capability and type catalogs of CDataSource (see data_source.h).
#include <string>
#include <vector>

#include "context/data_source.h"
#include "interfaces/check_ado_error.h"
#include "interfaces/complus.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace opvgl {
namespace {

using automation::ObjectPtr;
using automation::Variant;

constexpr const char* kKeyedDictionaryProgId = "OPVCommon.KeyedDictionary";
// Set True when the type catalog is completely loaded; the rows are positional properties.
constexpr const char* kTypesLoaded = "Loaded";

// The group of a catalog: "DBMS Name", "DBMS Version" and the catalog's word, joined.
std::string CatalogGroup(const std::shared_ptr<CParse>& pParse, const char* sWord) {
  return (pParse ? pParse->ConDBMSName() + pParse->ConDBMSVersion() : "") + sWord;
}

complus::SharedPropertyGroupPtr OpenGroup(const std::string& sName, bool& bExists) {
  auto pManager = automation::CreateObject<complus::SharedPropertyGroupManager>(
      complus::kSharedPropertyGroupManagerProgId);
  int32_t iIsolation = complus::LockSetGet;
  int32_t iRelease = complus::Process;
  return pManager->CreatePropertyGroup(sName, iIsolation, iRelease, bExists);
}

// The keyed dictionary of the common utility library, reached late-bound by its ProgID.
Variant Call(const ObjectPtr& pDictionary, const char* sMember, std::vector<Variant> args) {
  return pDictionary->InvokeByName(sMember, args);
}

// Stores vValue as the property sName of the group (created when missing).
void Store(const complus::SharedPropertyGroupPtr& pGroup, const std::string& sName,
           const Variant& vValue) {
  bool bExists = false;
  pGroup->CreateProperty(sName, bExists)->SetValue(vValue);
}

// The provider property, or Empty when the provider has none or reading it fails.
Variant ProviderValue(const ado::ConnectionPtr& cn, const char* sName) {
  try {
    return cn->GetProperties().Item(sName);
  } catch (const automation::Error&) {
    return Variant();
  }
}

bool IsNothing(const Variant& v) { return v.IsEmpty() || v.IsNull(); }

// Each capability is stored on its own: a value that cannot be converted takes the default.
template <class Convert>
void StoreCapability(const complus::SharedPropertyGroupPtr& pGroup, const ado::ConnectionPtr& cn,
                     const char* sName, const char* sProviderName, const Variant& vDefault,
                     Convert convert) {
  Variant vValue = vDefault;
  try {
    Variant vProvider = ProviderValue(cn, sProviderName);
    if (!IsNothing(vProvider)) vValue = convert(vProvider);
  } catch (const automation::Error&) {
    vValue = vDefault;
  }
  if (!vValue.IsEmpty()) Store(pGroup, sName, vValue);
}

std::string CrLf(const std::string& sLabel, const std::string& sValue) {
  return sLabel + sValue + "\r\n";
}

// FMaxPrecision is below Precision: the type cannot hold the size asked for.
bool TooPrecise(const ObjectPtr& pRow, int32_t Precision) {
  Variant vMax = Call(pRow, "Value", {Variant("FMaxPrecision")});
  return !vMax.IsNull() && !vMax.IsEmpty() && vMax.ToLong() < Precision;
}

void ClampScale(const ObjectPtr& pRow, int32_t& nScale) {
  Variant vMax = Call(pRow, "Value", {Variant("FMaxScale")});
  if (!IsNothing(vMax) && nScale > vMax.ToLong()) nScale = vMax.ToLong();
  Variant vMin = Call(pRow, "Value", {Variant("FMinScale")});
  if (!IsNothing(vMin) && nScale < vMin.ToLong()) nScale = vMin.ToLong();
}

void SetActual(const ObjectPtr& pRow, int32_t Precision, int32_t& ActualSize, int32_t& BindType) {
  BindType = Call(pRow, "Value", {Variant("FBindType")}).ToLong();
  Variant vSize = Call(pRow, "Value", {Variant("FActualSize")});
  ActualSize = IsNothing(vSize) ? Precision : vSize.ToLong();
}

}  // namespace

// ---- Capability catalog -----------------------------------------------------------------------

bool LikeEscapeClauseOf(const Variant& vProvider) {
  return vProvider.IsString() && vProvider.ToString() == "Y";
}

bool MultipleResultsOf(const Variant& vProvider) {
  if (IsNothing(vProvider)) return false;
  if (vProvider.IsString()) return !vProvider.ToString().empty() && vProvider.ToDouble() != 0;
  return vProvider.ToDouble() != 0;
}

Variant CDataSource::GetCapability(const std::string& sName, bool bRaise) const {
  bool bExists = false;
  complus::SharedPropertyGroupPtr pGroup = OpenGroup(CatalogGroup(parse_, "DataSource"), bExists);
  Variant vConnected = pGroup->CreateProperty("Connected", bExists)->Value();
  bool bConnected = vConnected.Type() == automation::VarType::Boolean && vConnected.ToBool();
  if (!bConnected && !LoadCapabilities(bRaise)) return Variant();
  bool bPresent = false;
  complus::SharedPropertyPtr pProperty = pGroup->CreateProperty(sName, bPresent);
  return bPresent ? pProperty->Value() : Variant();
}

bool CDataSource::LoadCapabilities(bool bRaise) const {
  try {
    ado::ConnectionPtr cn = ado::Connection::Create();
    cn->Open(ConnectString(), "", "");
    bool bExists = false;
    complus::SharedPropertyGroupPtr pGroup = OpenGroup(CatalogGroup(parse_, "DataSource"), bExists);

    // The provider's properties are read when the connection opens; nothing to refresh here.
    auto asText = [](const Variant& v) { return Variant(v.ToString()); };
    auto asBool = [](const Variant& v) { return Variant(v.ToBool()); };
    auto asNonZero = [](const Variant& v) { return Variant(MultipleResultsOf(v)); };
    auto asLong = [](const Variant& v) { return Variant(v.ToLong()); };
    StoreCapability(pGroup, cn, "DBMSName", "DBMS Name", Variant(std::string()), asText);
    StoreCapability(pGroup, cn, "DBMSVersion", "DBMS Version", Variant(std::string()), asText);
    StoreCapability(pGroup, cn, "MultipleResults", "Multiple Results", Variant(false), asNonZero);
    StoreCapability(pGroup, cn, "LikeEscapeClause", "Like Escape Clause", Variant(false),
                    [](const Variant& v) { return Variant(LikeEscapeClauseOf(v)); });
    StoreCapability(pGroup, cn, "IEF", "Integrity Enhancement Facility", Variant(false), asBool);
    StoreCapability(pGroup, cn, "NumericFunctions", "Numeric Functions", Variant(), asLong);
    StoreCapability(pGroup, cn, "StringFunctions", "String Functions", Variant(), asLong);
    StoreCapability(pGroup, cn, "SystemFunctions", "System Functions", Variant(), asLong);
    StoreCapability(pGroup, cn, "DateTimeFunctions", "Time/Date Functions", Variant(), asLong);

    ado::CommandPtr pCommand = ado::Command::Create();
    pCommand->SetActiveConnection(cn);
    pCommand->CommandType = ado::adCmdText;
    pCommand->CommandText = "SELECT FProcName FROM t_SupportedProc";
    ado::RecordsetPtr pRows = pCommand->Execute();
    ObjectPtr pProcs = automation::CreateObject(kKeyedDictionaryProgId);
    for (; pRows->State() == ado::adStateOpen && !pRows->Eof(); pRows->MoveNext()) {
      Call(pProcs, "SetValue", {Variant(pRows->Value("FProcName").ToString()), Variant(true)});
    }
    Store(pGroup, "SupportedProc", Variant(pProcs));
    Store(pGroup, "ConnectString", Variant(ConnectString()));
    // Last: a load that failed before this leaves the catalog to be loaded again.
    Store(pGroup, "Connected", Variant(true));
    cn->Close();
    return true;
  } catch (const automation::Error&) {
    if (!bRaise) return false;
    throw;
  }
}

bool CDataSource::LikeEscapeClause() const {
  Variant v = GetCapability("LikeEscapeClause", false);
  return !IsNothing(v) && v.ToBool();
}

bool CDataSource::MultipleResults() const {
  Variant v = GetCapability("MultipleResults", false);
  return !IsNothing(v) && v.ToBool();
}

bool CDataSource::IEF() const {
  Variant v = GetCapability("IEF", false);
  return !IsNothing(v) && v.ToBool();
}

int32_t CDataSource::NumericFunctions() const {
  Variant v = GetCapability("NumericFunctions", false);
  return IsNothing(v) ? 0 : v.ToLong();
}

int32_t CDataSource::StringFunctions() const {
  Variant v = GetCapability("StringFunctions", false);
  return IsNothing(v) ? 0 : v.ToLong();
}

int32_t CDataSource::SystemFunctions() const {
  Variant v = GetCapability("SystemFunctions", false);
  return IsNothing(v) ? 0 : v.ToLong();
}

int32_t CDataSource::DateTimeFunctions() const {
  Variant v = GetCapability("DateTimeFunctions", false);
  return IsNothing(v) ? 0 : v.ToLong();
}

std::string CDataSource::DBMSVersion() const {
  Variant v = GetCapability("DBMSVersion", false);
  return IsNothing(v) ? std::string() : v.ToString();
}

bool CDataSource::ProcSupported(const std::string& ProcName) const {
  Variant vProcs = GetCapability("SupportedProc", true);
  ObjectPtr pProcs = vProcs.IsObject() ? vProcs.ToObject() : nullptr;
  if (!pProcs) automation::RaiseRuntime(automation::kObjectRequired);
  return Call(pProcs, "Contains", {Variant(ProcName)}).ToBool();
}

// ---- Type catalog -----------------------------------------------------------------------------

ObjectPtr CDataSource::GetTypeInfo(int32_t DataType) const {
  bool bExists = false;
  complus::SharedPropertyGroupPtr pGroup =
      OpenGroup(CatalogGroup(parse_, "DataTypeInfo"), bExists);
  {
    // The group's lock spans the check and the whole load, so that no reader finds the group
    // half filled; a load that fails leaves "Loaded" unset and the next reader loads again.
    auto lock = pGroup->Lock();
    bool bLoadedExists = false;
    complus::SharedPropertyPtr pLoaded = pGroup->CreateProperty(kTypesLoaded, bLoadedExists);
    Variant vLoaded = pLoaded->Value();
    if (IsNothing(vLoaded) || !vLoaded.ToBool()) {
      ado::ConnectionPtr cn = ado::Connection::Create();
      cn->CursorLocation = ado::adUseClient;
      cn->Open(ConnectString(), "", "");
      ado::RecordsetPtr pRows = cn->Execute("select * from t_DataTypeInfo");
      for (; pRows->State() == ado::adStateOpen && !pRows->Eof(); pRows->MoveNext()) {
        ObjectPtr pRow = automation::CreateObject(kKeyedDictionaryProgId);
        for (int32_t i = 0; i < pRows->FieldCount(); ++i) {
          Call(pRow, "SetValue", {Variant(pRows->FieldAt(i).Name()), pRows->Value(i)});
        }
        bool bRowExists = false;
        pGroup->CreatePropertyByPosition(pRows->Value("FDataType").ToLong(), bRowExists)
            ->SetValue(Variant(pRow));
      }
      cn->Close();
      pLoaded->SetValue(Variant(true));
    }
  }
  return pGroup->PropertyByPosition(DataType)->Value().ToObject();
}

int32_t CDataSource::GetBindType(int32_t DataType) const {
  return Call(GetTypeInfo(DataType), "Value", {Variant("FBindType")}).ToLong();
}

int32_t CDataSource::GetActualType(int32_t DataType, int32_t Precision, int32_t& nScale,
                                   int32_t& ActualSize, int32_t& BindType) const {
  ObjectPtr pRow = GetTypeInfo(DataType);
  if (TooPrecise(pRow, Precision)) return 0;
  ClampScale(pRow, nScale);
  SetActual(pRow, Precision, ActualSize, BindType);
  return Call(pRow, "Value", {Variant("FActualType")}).ToLong();
}

std::string CDataSource::GetTypeName(int32_t DataType, int32_t& Precision, int32_t& nScale,
                                     int32_t& ActualType, int32_t& ActualSize,
                                     int32_t& BindType) const {
  ObjectPtr pRow = GetTypeInfo(DataType);
  if (TooPrecise(pRow, Precision)) return "";
  ClampScale(pRow, nScale);
  const std::string sTypeName = Call(pRow, "Value", {Variant("FTypeName")}).ToString();
  std::string sName;
  if (IsNothing(Call(pRow, "Value", {Variant("FMaxPrecision")}))) {
    sName = sTypeName;
    Precision = 0;
    nScale = 0;
  } else {
    std::string sSize = std::to_string(Precision);
    if (!IsNothing(Call(pRow, "Value", {Variant("FMaxScale")}))) {
      sSize += "," + std::to_string(nScale);
    }
    size_t open = sTypeName.find('(');
    if (open == std::string::npos) {
      sName = sTypeName + "(" + sSize + ")";
    } else {
      size_t close = sTypeName.find(')');
      std::string sRest = close == std::string::npos ? sTypeName.substr(open + 1)
                                                     : sTypeName.substr(close + 1);
      sName = sTypeName.substr(0, open + 1) + sSize + ")" + sRest;
    }
  }
  ActualType = Call(pRow, "Value", {Variant("FActualType")}).ToLong();
  SetActual(pRow, Precision, ActualSize, BindType);
  return sName;
}

// ---- Errors of a connection -------------------------------------------------------------------

bool CDataSource::HasADOError(const ado::ConnectionPtr& cn, bool bRaiseError) const {
  const std::vector<ado::ErrorItem>& errors = cn->Errors();
  if (errors.empty()) return false;
  bool bResult = false;
  int32_t lNumber = 0;
  std::string sText;
  std::shared_ptr<rxerrorhandle::CheckADOError> pChecker;
  try {
    pChecker = automation::CreateObject<rxerrorhandle::CheckADOError>(
        rxerrorhandle::kCheckADOErrorProgId);
  } catch (const automation::Error& e) {
    bResult = true;
    lNumber = e.Number();
    sText = CrLf("Number:", std::to_string(e.Number())) + CrLf("Description:", e.Description());
  }
  for (const ado::ErrorItem& error : errors) {
    if (!bResult && pChecker && pChecker->IsError(error)) {
      bResult = true;
      lNumber = error.Number;
    }
    sText += CrLf("Number:", std::to_string(error.Number)) + CrLf("Source:", error.Source) +
             CrLf("Description:", error.Description) +
             CrLf("NativeError:", std::to_string(error.NativeError)) +
             CrLf("SQLState:", error.SQLState);
  }
  if (bResult && bRaiseError) automation::Raise(lNumber, "", sText);
  return bResult;
}

}  // namespace opvgl
