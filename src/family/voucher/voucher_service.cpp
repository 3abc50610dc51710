#include "family/voucher/voucher_service.h"

#include <strings.h>

#include "family/security/run_ledger.h"
#include "family/voucher/voucher_draft.h"
#include "family/voucher/voucher_store.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace family {
namespace {

using automation::Variant;

bool Is(const std::string& sName, const char* sMember) {
  return strcasecmp(sName.c_str(), sMember) == 0;
}

const Variant& Arg(std::vector<Variant>& args, size_t index) {
  if (index >= args.size() || args[index].IsMissing()) {
    automation::RaiseRuntime(automation::kArgumentNotOptional);
  }
  return args[index];
}

}  // namespace

Variant VoucherUpdateStandIn::Create(Variant& vVoucher) {
  const automation::ObjectPtr pVoucher = vVoucher.ToObject();
  if (!pVoucher) automation::RaiseRuntime(automation::kObjectRequired);
  const VoucherDraft draft = ReadVoucherDraft(pVoucher);
  return Variant(StoreVoucher(*CurrentRunLedger(), draft));
}

Variant VoucherUpdateStandIn::InvokeByName(const std::string& name, std::vector<Variant>& args) {
  if (Is(name, "Create")) {
    Arg(args, 0);
    return Create(args[0]);
  }
  return opvglvoucher::VoucherUpdate::InvokeByName(name, args);
}

ado::RecordsetPtr VoucherInfoStandIn::getlist(int16_t /*iType*/, const std::string& sFilter) {
  return CurrentRunLedger()->Connection->Execute("Select * From t_Voucher Where " + sFilter);
}

void RegisterVoucherService() {
  automation::RegisterClass<VoucherUpdateStandIn>(opvglvoucher::kVoucherUpdateProgId);
  automation::RegisterClass<VoucherInfoStandIn>(opvglvoucher::kVoucherInfoProgId);
}

}  // namespace family
