#include "family/exporter/source_tables.h"

namespace family {
namespace {

constexpr SourceTable kTables[] = {
    {1, "ps_Currency", "FCurrencyID", nullptr},
    {2, "ps_Account", "FAccountID", nullptr},
    {3, "ps_VoucherGroup", "FGroupID", nullptr},
    {4, "ps_SettleType", "FItemID", nullptr},
    {51, "ps_Supplier", "FItemID", nullptr},
    {52, "ps_MeasureUnit", "FItemID", nullptr},
    {53, "ps_Material", "FItemID", nullptr},
    {54, "ps_Customer", "FItemID", nullptr},
    {55, "ps_Employee", "FItemID", nullptr},
    {56, "ps_Department", "FItemID", nullptr},
    {kVoucherDataType, "ps_Voucher", "FInterID", "ps_VoucherEntry"},
    {111, "ps_PurInvoice", "FInterID", "ps_PurInvoiceEntry"},
    {112, "ps_SaleInvoice", "FInterID", "ps_SaleInvoiceEntry"},
    {121, "ps_PurOrder", "FInterID", "ps_PurOrderEntry"},
    {122, "ps_SaleOrder", "FInterID", "ps_SaleOrderEntry"},
};

}  // namespace

const SourceTable* FindSourceTable(int32_t lDataType) {
  for (const SourceTable& table : kTables) {
    if (table.lDataType == lDataType) return &table;
  }
  return nullptr;
}

}  // namespace family
