// Voucher writer (data type 101): hands each source voucher that the ledger does not hold yet
// to the voucher service and reports the new voucher back to the source system.
//
// Called on a voucher's first row; FEntryCount (n) says how many rows the voucher has. A voucher
// whose FGLInterID names a t_Voucher row that still exists was imported before: its n rows are
// passed over, nothing is written and nothing is reported. Otherwise the voucher becomes a keyed
// dictionary (keys below, exactly as the voucher service expects them) with an item list of
// entry dictionaries under "_Entries", one per row. "FYear" is the run's year, "Fperiod" the
// source row's period. An entry's settlement method (data type 4) and accounting item (data
// type 0: any item class) are resolved to GL item ids, which may run a nested import of the
// missing base data; an entry without an item has no "_Details". The voucher service
// (OPVGLVoucher.VoucherUpdate, created through the object context so that it joins the import's
// transaction) creates the voucher; OPVGLVoucher.VoucherInfo reads it back, and the run's export
// component receives the new id and number through ReturnID. A voucher that cannot be read back,
// or that the source refuses, raises &H80044047 "FExternID = <FInterID>" and ends the run.
// The writer returns with the rows on the voucher's last row.
#include "interfaces/complus.h"
#include "interfaces/voucher.h"
#include "services/messages.h"
#include "services/utility/item_list.h"
#include "services/utility/keyed_dictionary.h"
#include "writers/document_mechanics.h"
#include "writers/record_loop.h"

namespace opvgl {
namespace {

using automation::Variant;

// The source system's name, as the ledger records it on the vouchers it imports.
constexpr const char* kSourceSystemName = "Q9制造业";

bool VoucherExists(ImportRun& run) {
  const ado::CommandPtr& main = run.MainCommand;
  main->CommandType = ado::adCmdText;
  main->CommandText = std::string("Select FVoucherID From t_Voucher") + " Where FVoucherID = " +
                      IdTextOr(run.Field("FGLInterID"), "0");
  ado::RecordsetPtr rs = run.Execute(main);
  return rs->State() == ado::adStateOpen && !rs->Eof();
}

void SkipRows(ImportRun& run, int32_t lCount) {
  for (int32_t i = 1; i < lCount; ++i) run.Rows->MoveNext();
}

KeyedDictionaryPtr NewVoucherDictionary(ImportRun& run, const std::string& sInternalInd,
                                        const ItemListPtr& pEntries) {
  auto voucher = std::make_shared<KeyedDictionary>();
  voucher->SetValue("FDate", run.Field("FDate"));
  voucher->SetValue("FYear", Variant(run.Year));
  voucher->SetValue("Fperiod", run.Field("FPeriod"));
  voucher->SetValue("FGroupID", run.Field("FGroup"));
  voucher->SetValue("FReference", run.Field("FReference"));
  voucher->SetValue("FExplanation", run.Field("FExplanation"));
  voucher->SetValue("FAttachments", run.Field("FAttachments"));
  voucher->SetValue("FEntryCount", run.Field("FEntryCount"));
  voucher->SetValue("FInternalInd", Variant(sInternalInd));
  voucher->SetObject("_Entries", pEntries);
  return voucher;
}

KeyedDictionaryPtr NewEntryDictionary(ImportRun& run, const std::string& sInternalInd) {
  auto entry = std::make_shared<KeyedDictionary>();
  entry->SetValue("FEntryID", run.Field("FEntryID"));
  entry->SetValue("FExplanation", run.Field("FExplanationExt"));
  entry->SetValue("FAccountID", run.Field("FAccountID"));
  entry->SetValue("FCurrencyID", run.Field("FCurrencyID"));
  entry->SetValue("FExchangeRate", run.Field("FExchangeRate"));
  const Variant& vDC = run.Field("FDC");
  const bool bDebit = !vDC.IsNull() && vDC.ToDouble() == 1;
  entry->SetValue("FDC", Variant(static_cast<int16_t>(bDebit ? 1 : 0)));
  entry->SetValue("FAmount", run.Field("FAmount"));
  entry->SetValue("FAmountFor", run.Field("FAmountFor"));
  entry->SetValue("FUnitPrice", run.Field("FPrice"));
  entry->SetValue("FInternalInd", Variant(sInternalInd));
  const Variant& vSettle = run.Field("FSettleTypeID");
  const int32_t lSettle = vSettle.IsNull() ? 0 : run.NativeID(kSettleType, vSettle.ToLong());
  entry->SetValue("FSettleTypeID", Variant(lSettle));
  entry->SetValue("FTransNO", run.Field("FTransID"));
  const Variant& vItem = run.Field("FItemID");
  if (!vItem.IsNull()) {
    auto details = std::make_shared<ItemList>();
    auto detail = std::make_shared<KeyedDictionary>();
    detail->SetValue("FItemID", Variant(run.NativeID(kAnyItemClass, vItem.ToLong())));
    details->Add(Variant(automation::ObjectPtr(detail)));
    entry->SetObject("_Details", details);
  }
  return entry;
}

[[noreturn]] void RaiseVoucherError(const ImportRun& run) {
  const Variant& vInterID = run.Field("FInterID");
  automation::Raise(kErrInvalidData, kUpdateDataSource,
                    "FExternID = " + (vInterID.IsNull() ? std::string() : vInterID.ToString()));
}

void ReportWritten(const char* sTable, int64_t lRows) {
  if (RunObserver* pObserver = CurrentRunObserver()) pObserver->OnRowsWritten(sTable, lRows);
}

}  // namespace

void WriteVoucher(ImportRun& run) {
  const int32_t lEntryCount = run.Field("FEntryCount").ToLong();
  if (VoucherExists(run)) {
    SkipRows(run, lEntryCount);
    return;
  }

  const std::string sInternalInd = run.LoadMessage(kSourceSystemName);
  auto entries = std::make_shared<ItemList>();
  KeyedDictionaryPtr voucher = NewVoucherDictionary(run, sInternalInd, entries);
  for (int32_t i = 1; i <= lEntryCount; ++i) {
    KeyedDictionaryPtr entry = NewEntryDictionary(run, sInternalInd);
    entries->Add(Variant(automation::ObjectPtr(entry)));
    if (i < lEntryCount) run.Rows->MoveNext();
  }

  complus::ObjectContext& context = complus::GetObjectContext();
  int32_t lVoucherID = 0;
  {
    auto update = context.CreateInstance<opvglvoucher::VoucherUpdate>(
        opvglvoucher::kVoucherUpdateProgId);
    Variant vVoucher{automation::ObjectPtr(voucher)};
    lVoucherID = update->Create(vVoucher).ToLong();
  }
  ReportWritten("t_Voucher", 1);
  ReportWritten("t_VoucherEntry", entries->Count());

  auto info =
      context.CreateInstance<opvglvoucher::VoucherInfo>(opvglvoucher::kVoucherInfoProgId);
  ado::RecordsetPtr rsVoucher = info->getlist(0, "FVoucherID = " + IntegerText(lVoucherID));
  if (!rsVoucher || rsVoucher->State() != ado::adStateOpen || rsVoucher->Eof()) {
    RaiseVoucherError(run);
  }
  std::string sConnectString = run.ImportConnectString;
  if (!run.Exporter->ReturnID(sConnectString, run.Field("FInterID"), run.Field("FNumber"),
                              rsVoucher->Value("FVoucherId"), rsVoucher->Value("FNumber"))) {
    RaiseVoucherError(run);
  }
}

}  // namespace opvgl
