// The data types of Import: their codes, names, watermark keys, item classes and the object
// types of the access check. One table, read by the import run, the writers and glimport.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace opvgl {

// Data type codes of Import.
enum ImportDataType : int32_t {
  kAnyItemClass = 0,  // only inside GetNativeID
  kCurrency = 1,
  kAccount = 2,
  kVoucherGroup = 3,
  kSettleType = 4,
  kSupplier = 51,
  kMeasureUnit = 52,
  kMaterial = 53,
  kCustomer = 54,
  kEmployee = 55,
  kDepartment = 56,
  kVoucher = 101,
  kPurchaseInvoice = 111,
  kSalesInvoice = 112,
  kPurchaseContract = 121,
  kSalesContract = 122,
};

struct DataTypeInfo {
  int32_t lCode;
  const char* sName;          // e.g. "currencies"
  const char* sWatermarkKey;  // t_SystemProfile key (category "GL"), nullptr when none
  int32_t lObjectType;        // object type of the access check
  const char* sTarget;        // GL table(s) written, for display
};

// Every data type of Import, in dependency order (base data before what refers to it).
const std::vector<DataTypeInfo>& DataTypes();

// The entry of a code, or nullptr for a code outside the table.
const DataTypeInfo* FindDataType(int32_t lCode);

// The watermark key of a code, or "" when it has none (1 to 4 and codes outside the table).
std::string WatermarkKey(int32_t lCode);

// The item class (t_Item.FItemClassID) of a data type's items: 8, 47, 48, 1, 3, 2 for the data
// types 4, 51, 53, 54, 55, 56; 0 (any class) for every other code.
int32_t ItemClassOfDataType(int32_t iDataType);

}  // namespace opvgl
