// The text of the ledger's voucher journal query: vouchers with their entries, the entries'
// accounts, second accounts and settlement methods, and the names of each voucher's preparer,
// checker, poster, cashier and approver, restricted to the vouchers the current user may see.
#pragma once

#include <cstdint>
#include <string>

#include "context/data_source.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl {

// Mode bits of BuildJournalSQL.
enum JournalMode : int32_t {
  kJournalSecondAccount = 1,   // deleted-account test covers a1; enables 4, 8 and the whole-voucher form
  kJournalNoForeign = 4,       // with 1: leave out vouchers with an entry in a currency id > 1
  kJournalForeignOnly = 8,     // with 1, without 4: only entries in a currency id > 1
  kJournalPlaceholders = 32,   // two placeholder columns; table prefixes stripped from the order list
  kJournalDistinctIDs = 64,    // SELECT DISTINCT v.FVoucherID only
  kJournalCount = 128,         // the row count only (before 64)
};

// The statement text of the journal. pOptions (may be null) holds "bAdjustVoucher",
// "bAdjustUnion", "lngType" (1 or less: detail-filter form, else type form), "SQLFilter",
// "SQLFilterDetail", "SQLFilterDetail1", "SQLFilterDetail2", "ViewDisable" and "FDate"; the
// filter texts are conditions over the aliases v, e, a, a1, it, u1..u8, tp, fw, iv and i that the
// caller builds and answers for: they go into the text unchecked, so a faulty filter fails only
// when the caller runs the statement. A few markers in them are rewritten into real conditions
// (budget hook, cash flow and cash account markers). The rows are restricted to what the
// security service lets the user of the property string see: every voucher with access mask 8
// on object type 4, the vouchers prepared by members of the user's groups (group 0 excepted)
// with mask 16, else the user's own; errors of those checks count as refusals only when they
// are 0x80044010, otherwise as no restriction. sTargetTable, when not empty, makes the select
// write into that table. sLanguageID selects the template type and module name columns.
// pOrderList, when given, is completed in place with the columns that make the order unique;
// no ORDER BY is written. Reads t_MgBudVchHook's existence and "PeriodCount" (category "GL",
// default 12); database errors of those reads pass unchanged.
std::string BuildJournalSQL(const CDataSource& oDataSource, const KeyedDictionaryPtr& pOptions, int32_t lMode,
                            const std::string& sTargetTable, const std::string& sLanguageID,
                            std::string* pOrderList = nullptr);

// sSecond when sFirst is blank (after trimming); sFirst " AND " sSecond when both hold text;
// otherwise sFirst.
std::string JoinConditions(const std::string& sFirst, const std::string& sSecond);

}  // namespace opvgl
