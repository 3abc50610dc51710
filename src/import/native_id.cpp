// ImportData::GetNativeID.
#include "common/data_types.h"
#include "import/import_data.h"
#include "platform/automation/error.h"
#include "services/messages.h"

namespace opvgl {
namespace {

constexpr const char* kNativeIDSource = "OPVGLImport.ImportData.GetNativeID";

// The data types that an on-demand import of data type 0 brings in, in this order.
constexpr int32_t kBaseDataTypes[] = {4, 51, 53, 54, 55, 56};

std::string LookupStatement(int32_t lExternID, int32_t lItemClass) {
  std::string sSql = "Select FItemID From t_Item Where FExternID = " + std::to_string(lExternID);
  if (lItemClass != 0) sSql += " And FItemClassID = " + std::to_string(lItemClass);
  return sSql;
}

// The GL item id of the first row of the lookup, or nothing when it finds no row.
bool TryLookup(const ado::ConnectionPtr& pConnection, const std::string& sSql, int32_t& lItemID) {
  ado::RecordsetPtr rs = pConnection->Execute(sSql);
  if (rs->State() != ado::adStateOpen || rs->Eof()) return false;
  lItemID = rs->Value("FItemID").ToLong();
  return true;
}

}  // namespace

int32_t ImportData::GetNativeID(int32_t iDataType, int32_t lExternID,
                                const ado::ConnectionPtr& pConnection) {
  const int32_t lItemClass = ItemClassOfDataType(iDataType);
  const std::string sSql = LookupStatement(lExternID, lItemClass);
  const std::string sMiss =
      "FExternID = " + std::to_string(lExternID) + ": FItemClassID = " + std::to_string(lItemClass);

  int32_t lItemID = 0;
  if (TryLookup(pConnection, sSql, lItemID)) return lItemID;
  if (NativeImportDone) automation::Raise(kErrInvalidData, kNativeIDSource, sMiss);

  // The nested imports replace Parse, so keep the property string of this call.
  const std::string sDsn = DataSource->ParseObject()->PropsString();
  if (iDataType != 0) {
    Import(sDsn, iDataType);
  } else {
    for (int32_t iBase : kBaseDataTypes) Import(sDsn, iBase);
  }
  NativeImportDone = true;

  if (TryLookup(pConnection, sSql, lItemID)) return lItemID;
  automation::Raise(kErrInvalidData, kNativeIDSource, sMiss);
}

}  // namespace opvgl
