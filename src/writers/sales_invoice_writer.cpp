// Sales invoice writer (data type 112): STInvoice (header) and STInvoiceDetail (lines).
//
// Works like the purchase invoice writer: the source's FInterID is the GL's FInvoiceID, a later
// import replaces the earlier invoice, the header is inserted with zero amounts and receives its
// totals after the last line. It resolves the employee (FEmpID), the department (FDeptID) and the
// customer (FCustID), in this order. FTranType 80 gives invoice type 3, anything else 1. The
// header's amount including tax is FAmountFor + FTaxFor exactly (invoice currency), and the rated
// total amount and rated total tax, each rounded to a currency value, added (base currency).
// Year and period are the run's (the receivables settings). Lines: document_invoice_lines.h.
#include "common/sql_text.h"
#include "writers/document_invoice_lines.h"
#include "writers/document_mechanics.h"
#include "writers/record_loop.h"

namespace opvgl {

void WriteSalesInvoice(ImportRun& run) {
  const double dRate = LookupDocumentRate(run);
  const int32_t lInvoiceID = DocumentID(run);
  const std::string sInvoiceID = IntegerText(lInvoiceID);
  const ado::CommandPtr& main = run.MainCommand;

  main->CommandText = "IF NOT (Select FInvoiceID From STInvoice "
                      "Where FInvoiceID = " + sInvoiceID +
                      ") IS NULL "
                      "Begin "
                      "Delete From STInvoiceDetail Where FInvoiceID = " + sInvoiceID +
                      " Delete From STInvoice Where FInvoiceID = " + sInvoiceID + " End";
  run.Execute(main);

  const int32_t lEmployee = run.NativeID(kEmployee, run.Field("FEmpID").ToLong());
  const int32_t lDepartment = run.NativeID(kDepartment, run.Field("FDeptID").ToLong());
  const int32_t lCustomer = run.NativeID(kCustomer, run.Field("FCustID").ToLong());
  const InvoiceHeaderValues header = ReadInvoiceHeaderValues(run, 80);

  main->CommandText =
      std::string("Set Identity_Insert STInvoice ON Insert Into STInvoice"
                  "(FInvoiceID,FNumber,FType,FDate,FImport,FVoucherID,"
                  "FGroupID,FExplanation,FCurrencyID,FTax,FTaxFor,FAmount,FAmountFor,"
                  "FAmountIncludeTax,FAmountIncludeTaxFor,"
                  "FExchangeRate,FCustomer,FStatus,FSalerGroup,FBillID,"
                  "FDepartMent,FRPDate,FYear,FPeriod,FPreparer,FChecker) "
                  " Select FInvoiceID = ") +
      sInvoiceID + "," + "FNumber = '" + QuoteSQL(run.Field("FBillNo").ToString()) + "'," +
      "FType = " + IntegerText(header.lType) + "," + "FDate = ?, " + "FImport =1, " +
      "FVoucherID = " + header.sVoucherID + "," + "FGroupID = " + header.sGroupID +
      "FExplanation = '" + QuoteSQL(header.sNote) + "'," +
      "FCurrencyID = " + IdTextOr(run.Field("FCurrencyID"), "1") + "," +
      "FTax=0,FTaxFor=0,FAmount=0,FAmountFor=0," + "FAmountIncludeTax =0,FAmountIncludeTaxFor=0," +
      "FExchangeRate = " + DoubleText(dRate) + "," + "FVendor = " + IntegerText(lCustomer) +
      "," + "FStatus = 0,FSalerGroup = " + IntegerText(lEmployee) + "," +
      "FBillID = 0,FDepartment = " + IntegerText(lDepartment) + "," + "FRPDate = ?," +
      "FYear = " + IntegerText(run.Year) + "," + "FPeriod = " + IntegerText(run.Period) +
      ",FParparer = " + IntegerText(run.PreparerID) + ",FChecker = -1 " +
      " Set Identity_Insert STInvoice OFF";
  const automation::Variant& vDate = run.Field("FDate");
  AddParameter(main, ado::adDate, 0, vDate);
  AddParameter(main, ado::adDate, 0, vDate);
  run.Execute(main, "STInvoice");

  const DocumentTotals totals = WriteInvoiceLines(run, "STInvoiceDetail", lInvoiceID, dRate);

  const ado::CommandPtr& second = run.SecondCommand;
  second->CommandType = ado::adCmdText;
  const automation::Currency cIncludeTax =
      RatedCurrency(totals.Amount, dRate) + RatedCurrency(totals.Tax, dRate);
  second->CommandText = "Update STInvoice Set FTaxFor = " + CurrencyText(totals.Tax) + "," +
                        "FTax = " + DoubleText(Rated(totals.Tax, dRate)) + "," +
                        "FAmountFor = " + CurrencyText(totals.Amount) + "," +
                        "FAmount = " + DoubleText(Rated(totals.Amount, dRate)) + "," +
                        "FAmountIncludeTaxFor = " + CurrencyText(totals.Amount + totals.Tax) +
                        "," + "FAmountIncludeTax = " + CurrencyText(cIncludeTax) +
                        " Where FInvoiceID = " + sInvoiceID;
  run.Execute(second);

  StepBack(run);
}

}  // namespace opvgl
