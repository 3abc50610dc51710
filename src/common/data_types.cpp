#include "common/data_types.h"

namespace opvgl {

const std::vector<DataTypeInfo>& DataTypes() {
  static const std::vector<DataTypeInfo> kTable = {
      {1, "currencies", nullptr, 1, "t_Currency"},
      {2, "accounts", nullptr, 0, "t_Account"},
      {3, "voucher groups", nullptr, 5, "t_VoucherGroup"},
      {4, "settlement methods", nullptr, 10, "t_Item"},
      {51, "suppliers", "ITOfSupply", 3, "t_Item"},
      {52, "measure units", "ITOfMeasureUnit", 7, "t_UnitGroup, t_MeasureUnit"},
      {53, "materials", "ITOfMaterial", 3, "t_Item"},
      {54, "customers", "ITofOrganization", 3, "t_Item"},
      {55, "employees", "ITOfPersonnel", 3, "t_Item"},
      {56, "departments", "ITOfDepartMent", 3, "t_Item"},
      {101, "vouchers", "ITOfVoucher", 4, "t_Voucher"},
      {111, "purchase invoices", "ITOfPurchase", 13, "ICPurBill, ICPurEntry"},
      {112, "sales invoices", "ITOfSale", 13, "STInvoice, STInvoiceDetail"},
      {121, "purchase contracts", "ITOfPOrder", 13, "t_RPContract"},
      {122, "sales contracts", "ITOfSOrder", 13, "t_RPContract"},
  };
  return kTable;
}

const DataTypeInfo* FindDataType(int32_t lCode) {
  for (const DataTypeInfo& info : DataTypes()) {
    if (info.lCode == lCode) return &info;
  }
  return nullptr;
}

std::string WatermarkKey(int32_t lCode) {
  const DataTypeInfo* info = FindDataType(lCode);
  return info != nullptr && info->sWatermarkKey != nullptr ? info->sWatermarkKey : "";
}

int32_t ItemClassOfDataType(int32_t iDataType) {
  switch (iDataType) {
    case kSettleType: return 8;
    case kSupplier: return 47;
    case kMaterial: return 48;
    case kCustomer: return 1;
    case kEmployee: return 3;
    case kDepartment: return 2;
    default: return 0;
  }
}

}  // namespace opvgl
