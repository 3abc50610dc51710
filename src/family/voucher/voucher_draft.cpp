#include "family/voucher/voucher_draft.h"

#include <string>

namespace family {
namespace {

using automation::ObjectPtr;
using automation::Variant;

Variant Call(const ObjectPtr& pObject, const char* sMember, std::vector<Variant> args = {}) {
  return pObject->InvokeByName(sMember, args);
}

Variant Value(const ObjectPtr& pDictionary, const char* sKey) {
  return Call(pDictionary, "Value", {Variant(sKey)});
}

// The object stored under sKey, or nullptr when the key is absent or holds no object.
ObjectPtr ObjectAt(const ObjectPtr& pDictionary, const char* sKey) {
  if (!Call(pDictionary, "Contains", {Variant(sKey)}).ToBool()) return nullptr;
  Variant v = Value(pDictionary, sKey);
  return v.IsObject() ? v.ToObject() : nullptr;
}

// The items of an item list, 1 to Count.
std::vector<Variant> Items(const ObjectPtr& pList) {
  std::vector<Variant> items;
  const int32_t lCount = Call(pList, "Count").ToLong();
  for (int32_t i = 1; i <= lCount; ++i) items.push_back(Call(pList, "Item", {Variant(i)}));
  return items;
}

EntryDraft ReadEntry(const ObjectPtr& pEntry) {
  EntryDraft entry;
  entry.EntryID = Value(pEntry, "FEntryID");
  entry.Explanation = Value(pEntry, "FExplanation");
  entry.AccountID = Value(pEntry, "FAccountID");
  entry.CurrencyID = Value(pEntry, "FCurrencyID");
  entry.ExchangeRate = Value(pEntry, "FExchangeRate");
  entry.DC = Value(pEntry, "FDC");
  entry.Amount = Value(pEntry, "FAmount");
  entry.AmountFor = Value(pEntry, "FAmountFor");
  entry.UnitPrice = Value(pEntry, "FUnitPrice");
  entry.InternalInd = Value(pEntry, "FInternalInd");
  entry.SettleTypeID = Value(pEntry, "FSettleTypeID");
  entry.TransNo = Value(pEntry, "FTransNO");
  if (ObjectPtr pDetails = ObjectAt(pEntry, "_Details")) {
    for (const Variant& vDetail : Items(pDetails)) {
      entry.DetailItems.push_back(Value(vDetail.ToObject(), "FItemID"));
    }
  }
  return entry;
}

}  // namespace

VoucherDraft ReadVoucherDraft(const ObjectPtr& pVoucher) {
  VoucherDraft voucher;
  voucher.Date = Value(pVoucher, "FDate");
  voucher.Year = Value(pVoucher, "FYear");
  voucher.Period = Value(pVoucher, "Fperiod");
  voucher.GroupID = Value(pVoucher, "FGroupID");
  voucher.Reference = Value(pVoucher, "FReference");
  voucher.Explanation = Value(pVoucher, "FExplanation");
  voucher.Attachments = Value(pVoucher, "FAttachments");
  voucher.EntryCount = Value(pVoucher, "FEntryCount");
  voucher.InternalInd = Value(pVoucher, "FInternalInd");
  if (ObjectPtr pEntries = ObjectAt(pVoucher, "_Entries")) {
    for (const Variant& vEntry : Items(pEntries)) {
      voucher.Entries.push_back(ReadEntry(vEntry.ToObject()));
    }
  }
  return voucher;
}

}  // namespace family
