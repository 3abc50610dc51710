// Purchase invoice writer (data type 111): ICPurBill (header) and ICPurEntry (lines).
//
// An invoice keeps the source's FInterID as FInvoiceID. A later import of the same invoice
// replaces it: the replace guard deletes the earlier lines and header, then the header is
// inserted with zero totals, one line per document row, and finally the header's totals.
// FTranType 75 gives invoice type 3, anything else (Null included) 1. FCurrencyID Null means
// currency 1; FGLInterID Null gives FVoucherID 0 and FGroupID 0, otherwise FGroupID is read from
// the t_Voucher row (Null when the ledger has no such voucher). Year and period are the run's
// (the payables settings), the preparer the caller. Lines: document_invoice_lines.h.
#include "common/sql_text.h"
#include "common/statement_builder.h"
#include "writers/document_invoice_lines.h"
#include "writers/document_mechanics.h"
#include "writers/record_loop.h"

namespace opvgl {

void WritePurchaseInvoice(ImportRun& run) {
  const double dRate = LookupDocumentRate(run);
  const int32_t lInvoiceID = DocumentID(run);
  const std::string sInvoiceID = IntegerText(lInvoiceID);
  const ado::CommandPtr& main = run.MainCommand;

  main->CommandText = ReplaceGuard("ICPurBill", "FInvoiceID", "ICPurEntry", sInvoiceID);
  run.Execute(main);

  const int32_t lSupplier = run.NativeID(kSupplier, run.Field("FSupplyID").ToLong());

  main->CommandText =
      IdentityInsertSelect(
          "ICPurBill",
          {"FInvoiceID", "FNumber", "FType", "FDate", "FImport", "FVoucherID", "FGroupID",
           "FExplanation", "FCurrencyID", "FExchangeRate", "FVendor", "FStatus", "FBillID",
           "FRPDate", "FYear", "FPeriod", "FPreparer", "FChecker"},
          InvoiceHeaderItems(run, 75)
              .Assign("FExchangeRate", DoubleText(dRate))
              .Assign("FVendor", IntegerText(lSupplier))
              .Assign("FStatus", "0")
              .Assign("FBillID", "0")
              .Assign("FRPDate", "?")
              .Assign("FYear", IntegerText(run.Year))
              .Assign("FPeriod", IntegerText(run.Period))
              .Assign("FParparer", IntegerText(run.PreparerID))
              .Add("FChecker = -1 ")) +
      " ";
  const automation::Variant& vDate = run.Field("FDate");
  AddParameter(main, ado::adDate, 0, vDate);
  AddParameter(main, ado::adDate, 0, vDate);
  run.Execute(main, "ICPurBill");

  const DocumentTotals totals = WriteInvoiceLines(run, "ICPurEntry", lInvoiceID, dRate);

  const ado::CommandPtr& second = run.SecondCommand;
  second->CommandType = ado::adCmdText;
  const std::string sRatedAmount = DoubleText(Rated(totals.Amount, dRate));
  second->CommandText = UpdateSet("ICPurBill",
                                  SqlList()
                                      .Assign("FTaxFor", CurrencyText(totals.Tax))
                                      .Assign("FTax", DoubleText(Rated(totals.Tax, dRate)))
                                      .Assign("FTotalAmountFor", CurrencyText(totals.Amount))
                                      .Assign("FTotalAmount", sRatedAmount)
                                      .Assign("FTotalCostFor", CurrencyText(totals.Amount))
                                      .Assign("FTotalCost", sRatedAmount),
                                  "FInvoiceID = " + sInvoiceID);
  run.Execute(second);

  StepBack(run);
}

}  // namespace opvgl
