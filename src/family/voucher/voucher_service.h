// Stand-ins of the ledger's voucher service: "OPVGLVoucher.VoucherUpdate" and
// "OPVGLVoucher.VoucherInfo" (interfaces/voucher.h).
//
// Which ledger: the calls carry no property string; both work on the ledger of the call they
// serve (CallLedger(), family/security/security_info.h), through the run's connection
// (family/security/run_ledger.h): inside a host transaction one connection, enlisted in it, serves
// every call of the run, so a voucher created during an import commits or rolls back with the
// import; outside one each call opens its own.
//
// VoucherUpdate::Create(voucher): checks, numbers and stores the voucher (voucher_store.h) and
//   returns its FVoucherID as a 32-bit integer (Long). A refused voucher raises and stores
//   nothing.
// VoucherInfo::getlist(type, filter): "Select * From t_Voucher Where <filter>"; the type is not
//   used (every voucher kind lives in t_Voucher). The filter is a condition that the caller
//   builds from numbers; it is a condition by contract, so it must never hold outside text.
// Create is also answered late-bound by name; getlist only through the interface, since a
// recordset is not an automation value in this platform.
#pragma once

#include <string>
#include <vector>

#include "interfaces/voucher.h"

namespace family {

class VoucherUpdateStandIn : public opvglvoucher::VoucherUpdate {
 public:
  automation::Variant Create(automation::Variant& vVoucher) override;
  automation::Variant InvokeByName(const std::string& name,
                                   std::vector<automation::Variant>& args) override;
};

class VoucherInfoStandIn : public opvglvoucher::VoucherInfo {
 public:
  ado::RecordsetPtr getlist(int16_t iType, const std::string& sFilter) override;
};

// Registers both stand-ins under their ProgIDs. Idempotent.
void RegisterVoucherService();

}  // namespace family
