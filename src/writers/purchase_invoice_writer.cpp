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
#include "writers/document_invoice_lines.h"
#include "writers/document_mechanics.h"
#include "writers/record_loop.h"

namespace opvgl {

void WritePurchaseInvoice(ImportRun& run) {
  const double dRate = LookupDocumentRate(run);
  const int32_t lInvoiceID = DocumentID(run);
  const std::string sInvoiceID = IntegerText(lInvoiceID);
  const ado::CommandPtr& main = run.MainCommand;

  main->CommandText = "IF NOT (Select FInvoiceID From ICPurBill "
                      "Where FInvoiceID = " + sInvoiceID +
                      ") IS NULL "
                      "Begin "
                      "Delete From ICPurEntry Where FInvoiceID = " + sInvoiceID +
                      " Delete From ICPurBill Where FInvoiceID = " + sInvoiceID + " End";
  run.Execute(main);

  const int32_t lSupplier = run.NativeID(kSupplier, run.Field("FSupplyID").ToLong());
  const InvoiceHeaderValues header = ReadInvoiceHeaderValues(run, 75);

  main->CommandText =
      std::string("Set Identity_Insert ICPurBill ON Insert Into ICPurBill"
                  "(FInvoiceID,FNumber,FType,FDate,FImport,FVoucherID,"
                  "FGroupID,FExplanation,FCurrencyID,"
                  "FExchangeRate,FVendor,FStatus,FBillID,"
                  "FRPDate,FYear,FPeriod,FPreparer,FChecker) "
                  " Select FInvoiceID = ") +
      sInvoiceID + "," + "FNumber = '" + QuoteSQL(run.Field("FBillNo").ToString()) + "'," +
      "FType = " + IntegerText(header.lType) + "," + "FDate = ?, " + "FImport =1, " +
      "FVoucherID = " + header.sVoucherID + "," + "FGroupID = " + header.sGroupID +
      "FExplanation = '" + QuoteSQL(header.sNote) + "'," +
      "FCurrencyID = " + IdTextOr(run.Field("FCurrencyID"), "1") + "," +
      "FExchangeRate = " + DoubleText(dRate) + "," + "FVendor = " + IntegerText(lSupplier) +
      "," + "FStatus = 0," + "FBillID = 0," + "FRPDate = ?," + "FYear = " +
      IntegerText(run.Year) + "," + "FPeriod = " + IntegerText(run.Period) +
      ",FParparer = " + IntegerText(run.PreparerID) + ",FChecker = -1 " +
      " Set Identity_Insert ICPurBill OFF ";
  const automation::Variant& vDate = run.Field("FDate");
  AddParameter(main, ado::adDate, 0, vDate);
  AddParameter(main, ado::adDate, 0, vDate);
  run.Execute(main, "ICPurBill");

  const DocumentTotals totals = WriteInvoiceLines(run, "ICPurEntry", lInvoiceID, dRate);

  const ado::CommandPtr& second = run.SecondCommand;
  second->CommandType = ado::adCmdText;
  const std::string sRatedAmount = DoubleText(Rated(totals.Amount, dRate));
  second->CommandText = "Update ICPurBill Set FTaxFor = " + CurrencyText(totals.Tax) + "," +
                        "FTax = " + DoubleText(Rated(totals.Tax, dRate)) + "," +
                        "FTotalAmountFor = " + CurrencyText(totals.Amount) + "," +
                        "FTotalAmount = " + sRatedAmount + "," +
                        "FTotalCostFor = " + CurrencyText(totals.Amount) + "," +
                        "FTotalCost = " + sRatedAmount + " Where FInvoiceID = " + sInvoiceID;
  run.Execute(second);

  StepBack(run);
}

}  // namespace opvgl
