// How the voucher service stand-in checks, numbers and stores a voucher.
//
// Checks, in this order (a refusal raises &H80044047 with source
// "OPVGLVoucher.VoucherUpdate.Create" and an English description, before anything is written):
//   - the voucher has at least one entry; year and period are positive;
//   - the voucher group exists in t_VoucherGroup;
//   - per entry: the account exists in t_Account and is a detail account (FDetail = 1); the
//     currency exists in t_Currency; FDC is 0 (credit) or 1 (debit); every item of "_Details"
//     exists in t_Item, at most one per item class, of a class that t_ItemDetail has a column
//     for (F1, F2, F3, F8, F47, F48);
//   - the debit total equals the credit total (FAmount, exact currency arithmetic).
// Values that cannot be converted (a Null account, a text amount) raise the automation
// conversion error.
//
// Numbering: FNumber is one more than the greatest number of the voucher's year, period and
// group (1 for the first). FEntryCount is the number of entries; an entry without FEntryID
// takes its 0-based position. The items of an entry become one combination of t_ItemDetail
// (FDetailCount and the class columns) with its rows in t_ItemDetailV, reused when it exists;
// the entry's FDetailID names it (0 for an entry without items). FPreparerID is the caller's user
// id (the account that runs the process, as the security stand-in maps it), -1 when unknown.
//
// Every statement runs on the run's connection, with parameters, so a voucher lands in whatever
// transaction that connection is enlisted in. The caller's user id and the voucher groups found
// to exist are looked up once per run.
#pragma once

#include <cstdint>

#include "family/security/run_ledger.h"
#include "family/voucher/voucher_draft.h"

namespace family {

inline constexpr const char* kVoucherCreateSource = "OPVGLVoucher.VoucherUpdate.Create";

// Checks and stores the voucher; returns its new FVoucherID.
int32_t StoreVoucher(RunLedger& run, const VoucherDraft& voucher);

}  // namespace family
