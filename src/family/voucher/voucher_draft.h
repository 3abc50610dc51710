// A voucher as the voucher service receives it, read out of the caller's dictionaries.
//
// The caller hands over a keyed dictionary of the family's utility library (see
// interfaces/voucher.h for its keys). The service reads it through late binding only (members
// Value, Contains, Count, Item), so it works with any object that answers those members. Values
// are kept as the caller stored them; the checks and conversions happen when the voucher is
// stored (voucher_store.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace family {

struct EntryDraft {
  automation::Variant EntryID, Explanation, AccountID, CurrencyID, ExchangeRate, DC, Amount,
      AmountFor, UnitPrice, InternalInd, SettleTypeID, TransNo;
  std::vector<automation::Variant> DetailItems;  // "FItemID" of each "_Details" dictionary
};

struct VoucherDraft {
  automation::Variant Date, Year, Period, GroupID, Reference, Explanation, Attachments,
      EntryCount, InternalInd;
  std::vector<EntryDraft> Entries;
};

// Reads a voucher dictionary. A missing or non-object "_Entries" gives a voucher without
// entries (refused when stored); errors of the dictionary's members pass through.
VoucherDraft ReadVoucherDraft(const automation::ObjectPtr& pVoucher);

}  // namespace family
