// OPVGLVoucher.VoucherUpdate and OPVGLVoucher.VoucherInfo: the ledger's voucher service.
//
// The import creates both through the object context (CreateInstance), so that they work in
// the import's transaction, and relies on:
//   - VoucherUpdate::Create(voucher): the voucher is a keyed dictionary (the family's utility
//     objects) with the keys "FDate", "FYear", "Fperiod", "FGroupID", "FReference",
//     "FExplanation", "FAttachments", "FEntryCount", "FInternalInd" and "_Entries", an item list
//     of entry dictionaries with the keys "FEntryID", "FExplanation", "FAccountID",
//     "FCurrencyID", "FExchangeRate", "FDC", "FAmount", "FAmountFor", "FUnitPrice",
//     "FInternalInd", "FSettleTypeID", "FTransNO" and, for an entry with accounting items,
//     "_Details", an item list of dictionaries holding "FItemID" (a GL item id). The service
//     checks, numbers and stores the voucher and returns its new id (convertible to a 32-bit
//     integer). A voucher it refuses raises an error and stores nothing.
//   - VoucherInfo::getlist(type, filter): a recordset of the t_Voucher rows that the filter (a
//     condition on t_Voucher's columns, such as "FVoucherID = 12") selects, with at least the
//     fields FVoucherId and FNumber; no row when none matches.
// Create is also answered late-bound by name. Failures are automation::Error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "interfaces/ado.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace opvglvoucher {

inline constexpr const char* kVoucherUpdateProgId = "OPVGLVoucher.VoucherUpdate";
inline constexpr const char* kVoucherInfoProgId = "OPVGLVoucher.VoucherInfo";

class VoucherUpdate : public automation::Object {
 public:
  virtual automation::Variant Create(automation::Variant& vVoucher) = 0;
};

class VoucherInfo : public automation::Object {
 public:
  virtual ado::RecordsetPtr getlist(int16_t iType, const std::string& sFilter) = 0;
};

}  // namespace opvglvoucher
