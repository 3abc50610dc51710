#include "family/voucher/voucher_store.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/error.h"

namespace family {
namespace {

using automation::Currency;
using automation::Variant;

constexpr int32_t kErrInvalidData = static_cast<int32_t>(0x80044047);
// The item classes that t_ItemDetail has a column for ("F" and the class id).
constexpr std::array<int32_t, 6> kDetailClasses = {1, 2, 3, 8, 47, 48};

[[noreturn]] void Refuse(const std::string& sWhy) {
  automation::Raise(kErrInvalidData, kVoucherCreateSource, sWhy);
}

struct Param {
  ado::DataTypeEnum Type;
  int32_t Size;
  Variant Value;
};

Param Int(int32_t lValue) { return {ado::adInteger, 0, Variant(lValue)}; }
Param Text(const Variant& vValue, int32_t lSize) {
  return {ado::adVarWChar, lSize, vValue.IsNull() || vValue.IsEmpty() ? Variant::Null()
                                                                       : Variant(vValue.ToString())};
}

// Runs sText with the parameters on the run's connection. The command of a text is made on its
// first use in the run and then run again with the new values, so a voucher pays no command or
// parameter objects of its own.
ado::RecordsetPtr Run(RunLedger& run, const std::string& sText, const std::vector<Param>& params) {
  ado::CommandPtr& pCommand = run.Commands[sText];
  if (!pCommand) {
    pCommand = ado::Command::Create();
    pCommand->SetActiveConnection(run.Connection);
    pCommand->CommandType = ado::adCmdText;
    pCommand->CommandText = sText;
  }
  std::vector<ado::ParameterPtr>& bound = pCommand->Parameters();
  bound.resize(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    if (!bound[i]) bound[i] = ado::Command::CreateParameter("", params[i].Type, ado::adParamInput);
    bound[i]->Type = params[i].Type;
    bound[i]->Size = params[i].Size;
    bound[i]->Value = params[i].Value;
  }
  return pCommand->Execute();
}

// The first column of the first row, or Empty.
Variant Scalar(RunLedger& run, const std::string& sText, const std::vector<Param>& params) {
  ado::RecordsetPtr rs = Run(run, sText, params);
  if (rs->State() != ado::adStateOpen || rs->Eof()) return Variant();
  return rs->Value(0);
}

// An entry after the checks: converted values and the item of each class.
struct CheckedEntry {
  int32_t EntryID = 0;
  int32_t AccountID = 0;
  int32_t CurrencyID = 0;
  int16_t DC = 0;
  Currency Amount, AmountFor;
  std::map<int32_t, int32_t> ItemByClass;
};

CheckedEntry CheckEntry(RunLedger& run, const EntryDraft& entry, int32_t lPosition) {
  CheckedEntry checked;
  checked.EntryID = entry.EntryID.IsNull() || entry.EntryID.IsEmpty() ? lPosition
                                                                      : entry.EntryID.ToLong();
  checked.AccountID = entry.AccountID.ToLong();
  if (!run.DetailAccounts.count(checked.AccountID)) {
    Variant vDetail = Scalar(run, "Select FDetail From t_Account Where FAccountID = ?",
                             {Int(checked.AccountID)});
    if (vDetail.IsEmpty()) {
      Refuse("Account " + std::to_string(checked.AccountID) + " does not exist.");
    }
    if (!vDetail.ToBool()) {
      Refuse("Account " + std::to_string(checked.AccountID) + " is not a detail account.");
    }
    run.DetailAccounts.insert(checked.AccountID);
  }
  checked.CurrencyID = entry.CurrencyID.ToLong();
  // Currency 0 is the all-currency total of the balance tables, never an entry's currency.
  if (checked.CurrencyID == 0 ||
      (!run.Currencies.count(checked.CurrencyID) &&
       Scalar(run, "Select FCurrencyID From t_Currency Where FCurrencyID = ?",
              {Int(checked.CurrencyID)}).IsEmpty())) {
    Refuse("Currency " + std::to_string(checked.CurrencyID) + " does not exist.");
  }
  run.Currencies.insert(checked.CurrencyID);
  if (entry.DC.IsNull() || entry.DC.IsEmpty()) {
    Refuse("FDC of entry " + std::to_string(checked.EntryID) +
           " is missing: it must be 1 (debit) or 0 (credit).");
  }
  const int32_t lDC = entry.DC.ToLong();
  if (lDC != 0 && lDC != 1) Refuse("FDC must be 1 (debit) or 0 (credit).");
  checked.DC = static_cast<int16_t>(lDC);
  checked.Amount = entry.Amount.ToCurrency();
  checked.AmountFor = entry.AmountFor.ToCurrency();
  for (const Variant& vItem : entry.DetailItems) {
    const int32_t lItemID = vItem.ToLong();
    auto known = run.ItemClasses.find(lItemID);
    if (known == run.ItemClasses.end()) {
      Variant vClass = Scalar(run, "Select FItemClassID From t_Item Where FItemID = ?",
                              {Int(lItemID)});
      if (vClass.IsEmpty()) Refuse("Item " + std::to_string(lItemID) + " does not exist.");
      known = run.ItemClasses.emplace(lItemID, vClass.ToLong()).first;
    }
    const int32_t lClass = known->second;
    bool bKnownClass = false;
    for (int32_t c : kDetailClasses) bKnownClass = bKnownClass || c == lClass;
    if (!bKnownClass) Refuse("Item class " + std::to_string(lClass) + " has no item details.");
    if (!checked.ItemByClass.emplace(lClass, lItemID).second) {
      Refuse("An entry holds two items of item class " + std::to_string(lClass) + ".");
    }
  }
  return checked;
}

// The t_ItemDetail combination of the items, created with its t_ItemDetailV rows when missing.
int32_t DetailIDOf(RunLedger& run, const std::map<int32_t, int32_t>& itemByClass) {
  if (itemByClass.empty()) return 0;
  std::string sColumns = "FDetailCount";
  std::string sMarks = "?";
  std::string sWhere = "FDetailCount = ?";
  std::vector<int32_t> key = {static_cast<int32_t>(itemByClass.size())};
  for (int32_t lClass : kDetailClasses) {
    const std::string sColumn = "F" + std::to_string(lClass);
    sColumns += "," + sColumn;
    sMarks += ",?";
    sWhere += " And " + sColumn + " = ?";
    auto found = itemByClass.find(lClass);
    key.push_back(found == itemByClass.end() ? 0 : found->second);
  }
  auto known = run.ItemDetails.find(key);
  if (known != run.ItemDetails.end()) return known->second;
  std::vector<Param> params;
  for (int32_t lValue : key) params.push_back(Int(lValue));
  const std::string sFind = "Select FDetailID From t_ItemDetail Where " + sWhere;
  Variant vID = Scalar(run, sFind, params);
  if (vID.IsEmpty()) {
    Run(run, "Insert Into t_ItemDetail (" + sColumns + ") Values (" + sMarks + ")", params);
    vID = Scalar(run, sFind, params);
    for (const auto& [lClass, lItemID] : itemByClass) {
      Run(run, "Insert Into t_ItemDetailV (FDetailID,FItemClassID,FItemID) Values (?,?,?)",
          {Int(vID.ToLong()), Int(lClass), Int(lItemID)});
    }
  }
  return run.ItemDetails.emplace(std::move(key), vID.ToLong()).first->second;
}

// The number of a new voucher of this year, period and group: one more than the greatest.
int32_t NextVoucherNumber(RunLedger& run, const std::array<int32_t, 3>& key) {
  auto known = run.VoucherNumbers.find(key);
  if (known == run.VoucherNumbers.end()) {
    const int32_t lGreatest =
        Scalar(run,
               "Select ISNULL(MAX(FNumber),0) From t_Voucher "
               "Where FYear = ? And FPeriod = ? And FGroupID = ?",
               {Int(key[0]), Int(key[1]), Int(key[2])}).ToLong();
    known = run.VoucherNumbers.emplace(key, lGreatest).first;
  }
  return known->second + 1;
}

}  // namespace

int32_t StoreVoucher(RunLedger& run, const VoucherDraft& voucher) {
  if (voucher.Entries.empty()) Refuse("A voucher needs at least one entry.");
  const int32_t lYear = voucher.Year.ToLong();
  const int32_t lPeriod = voucher.Period.ToLong();
  if (lYear <= 0 || lPeriod <= 0) Refuse("Year and period of a voucher must be positive.");
  if (voucher.GroupID.IsNull() || voucher.GroupID.IsEmpty()) {
    Refuse("A voucher needs a voucher group: FGroupID is missing.");
  }
  const int32_t lGroupID = voucher.GroupID.ToLong();
  if (!run.VoucherGroups.count(lGroupID)) {
    if (Scalar(run, "Select FGroupID From t_VoucherGroup Where FGroupID = ?",
               {Int(lGroupID)}).IsEmpty()) {
      Refuse("Voucher group " + std::to_string(lGroupID) + " does not exist.");
    }
    run.VoucherGroups.insert(lGroupID);
  }

  std::vector<CheckedEntry> entries;
  Currency cDebit, cCredit;
  for (size_t i = 0; i < voucher.Entries.size(); ++i) {
    entries.push_back(CheckEntry(run, voucher.Entries[i], static_cast<int32_t>(i)));
    (entries.back().DC == 1 ? cDebit : cCredit) += entries.back().Amount;
  }
  if (cDebit != cCredit) {
    Refuse("Debit total " + cDebit.ToString() + " differs from credit total " +
           cCredit.ToString() + ".");
  }

  const std::array<int32_t, 3> key = {lYear, lPeriod, lGroupID};
  const int32_t lNumber = NextVoucherNumber(run, key);
  // The new FVoucherID comes back from the same batch.
  const int32_t lVoucherID =
      Scalar(run,
             "Insert Into t_Voucher (FDate,FTransDate,FYear,FPeriod,FGroupID,FNumber,FReference,"
             "FExplanation,FAttachments,FEntryCount,FDebitTotal,FCreditTotal,FInternalInd,"
             "FPreparerID) Values (?,?,?,?,?,?,?,?,?,?,?,?,?,?) Select SCOPE_IDENTITY()",
             {{ado::adDate, 0, voucher.Date}, {ado::adDate, 0, voucher.Date}, Int(lYear),
              Int(lPeriod), Int(lGroupID), Int(lNumber), Text(voucher.Reference, 255),
              Text(voucher.Explanation, 255),
              Int(voucher.Attachments.IsNull() ? 0 : voucher.Attachments.ToLong()),
              Int(static_cast<int32_t>(entries.size())), {ado::adCurrency, 0, Variant(cDebit)},
              {ado::adCurrency, 0, Variant(cCredit)}, Text(voucher.InternalInd, 20),
              Int(RunUserID(run))}).ToLong();
  run.VoucherNumbers[key] = lNumber;

  for (size_t i = 0; i < entries.size(); ++i) {
    const EntryDraft& draft = voucher.Entries[i];
    const CheckedEntry& entry = entries[i];
    Run(run,
        "Insert Into t_VoucherEntry (FVoucherID,FEntryID,FExplanation,FAccountID,FDetailID,"
        "FCurrencyID,FExchangeRate,FDC,FAmountFor,FAmount,FUnitPrice,FInternalInd,"
        "FSettleTypeID,FTransNo) Values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {Int(lVoucherID), Int(entry.EntryID), Text(draft.Explanation, 255), Int(entry.AccountID),
         Int(DetailIDOf(run, entry.ItemByClass)), Int(entry.CurrencyID),
         {ado::adDouble, 0, Variant(draft.ExchangeRate.IsNull() ? 1.0 : draft.ExchangeRate.ToDouble())},
         {ado::adSmallInt, 0, Variant(entry.DC)}, {ado::adCurrency, 0, Variant(entry.AmountFor)},
         {ado::adCurrency, 0, Variant(entry.Amount)},
         {ado::adDouble, 0, Variant(draft.UnitPrice.IsNull() ? 0.0 : draft.UnitPrice.ToDouble())},
         Text(draft.InternalInd, 20),
         Int(draft.SettleTypeID.IsNull() ? 0 : draft.SettleTypeID.ToLong()),
         Text(draft.TransNo, 255)});
  }
  return lVoucherID;
}

}  // namespace family
