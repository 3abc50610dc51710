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
#include "common/statement_builder.h"
#include "writers/document_invoice_lines.h"
#include "writers/document_mechanics.h"
#include "writers/record_loop.h"

namespace opvgl {

void WriteSalesInvoice(ImportRun& run) {
  const double dRate = LookupDocumentRate(run);
  const int32_t lInvoiceID = DocumentID(run);
  const std::string sInvoiceID = IntegerText(lInvoiceID);
  const ado::CommandPtr& main = run.MainCommand;

  main->CommandText = ReplaceGuard("STInvoice", "FInvoiceID", "STInvoiceDetail", sInvoiceID);
  run.Execute(main);

  const int32_t lEmployee = run.NativeID(kEmployee, run.Field("FEmpID").ToLong());
  const int32_t lDepartment = run.NativeID(kDepartment, run.Field("FDeptID").ToLong());
  const int32_t lCustomer = run.NativeID(kCustomer, run.Field("FCustID").ToLong());

  main->CommandText = IdentityInsertSelect(
      "STInvoice",
      {"FInvoiceID", "FNumber", "FType", "FDate", "FImport", "FVoucherID", "FGroupID",
       "FExplanation", "FCurrencyID", "FTax", "FTaxFor", "FAmount", "FAmountFor",
       "FAmountIncludeTax", "FAmountIncludeTaxFor", "FExchangeRate", "FCustomer", "FStatus",
       "FSalerGroup", "FBillID", "FDepartMent", "FRPDate", "FYear", "FPeriod", "FPreparer",
       "FChecker"},
      InvoiceHeaderItems(run, 80)
          .Add("FTax=0")
          .Add("FTaxFor=0")
          .Add("FAmount=0")
          .Add("FAmountFor=0")
          .Add("FAmountIncludeTax =0")
          .Add("FAmountIncludeTaxFor=0")
          .Assign("FExchangeRate", DoubleText(dRate))
          .Assign("FVendor", IntegerText(lCustomer))
          .Assign("FStatus", "0")
          .Assign("FSalerGroup", IntegerText(lEmployee))
          .Assign("FBillID", "0")
          .Assign("FDepartment", IntegerText(lDepartment))
          .Assign("FRPDate", "?")
          .Assign("FYear", IntegerText(run.Year))
          .Assign("FPeriod", IntegerText(run.Period))
          .Assign("FParparer", IntegerText(run.PreparerID))
          .Add("FChecker = -1 "));
  const automation::Variant& vDate = run.Field("FDate");
  AddParameter(main, ado::adDate, 0, vDate);
  AddParameter(main, ado::adDate, 0, vDate);
  run.Execute(main, "STInvoice");

  const DocumentTotals totals = WriteInvoiceLines(run, "STInvoiceDetail", lInvoiceID, dRate);

  const ado::CommandPtr& second = run.SecondCommand;
  second->CommandType = ado::adCmdText;
  const automation::Currency cIncludeTax =
      RatedCurrency(totals.Amount, dRate) + RatedCurrency(totals.Tax, dRate);
  second->CommandText =
      UpdateSet("STInvoice",
                SqlList()
                    .Assign("FTaxFor", CurrencyText(totals.Tax))
                    .Assign("FTax", DoubleText(Rated(totals.Tax, dRate)))
                    .Assign("FAmountFor", CurrencyText(totals.Amount))
                    .Assign("FAmount", DoubleText(Rated(totals.Amount, dRate)))
                    .Assign("FAmountIncludeTaxFor", CurrencyText(totals.Amount + totals.Tax))
                    .Assign("FAmountIncludeTax", CurrencyText(cIncludeTax)),
                "FInvoiceID = " + sInvoiceID);
  run.Execute(second);

  StepBack(run);
}

}  // namespace opvgl
