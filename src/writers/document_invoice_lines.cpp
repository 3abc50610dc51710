#include "writers/document_invoice_lines.h"

#include "common/statement_builder.h"

namespace opvgl {

using automation::Currency;

DocumentTotals WriteInvoiceLines(ImportRun& run, const std::string& sLineTable,
                                 int32_t lInvoiceID, double dRate) {
  DocumentTotals totals;
  const std::string sInvoiceID = IntegerText(lInvoiceID);
  ado::CommandPtr line = run.NewCommand();
  while (OnDocumentLine(run, lInvoiceID)) {
    const Currency cTax = run.Field("FTaxAmount").ToCurrency();
    const Currency cAmount = run.Field("FAmount").ToCurrency();
    const std::string sQuantity = NumberText(run.Field("FQty"));
    const std::string sTaxRate = NumberText(run.Field("FTaxRate"));
    totals.Tax += cTax;
    totals.Amount += cAmount;
    const Currency cPrice = run.Field("FPrice").ToCurrency();
    const int32_t lMaterial = run.NativeID(kMaterial, run.Field("FItemID").ToLong());

    const Currency cIncludeTaxFor = cAmount + cTax;
    const Currency cIncludeTax = RatedCurrency(cAmount, dRate) + RatedCurrency(cTax, dRate);
    line->CommandText = InsertSelect(
        sLineTable,
        {"FInvoiceID", "FProductID", "FQuantity", "FTaxRate", "FTax", "FTaxFor", "FAmount",
         "FAmountFor", "FPrice", "FPriceFor", "FAmountIncludeTax", "FAmountIncludeTaxFor"},
        SqlList()
            .Assign("FInvoiceID", sInvoiceID)
            .Assign("FProductID", IntegerText(lMaterial))
            .Assign("FQuantity", sQuantity)
            .Assign("FTaxRate", sTaxRate)
            .Assign("FTax", DoubleText(Rated(cTax, dRate)))
            .Assign("FTaxFor", CurrencyText(cTax))
            .Assign("FAmount", DoubleText(Rated(cAmount, dRate)))
            .Assign("FAmountFor", CurrencyText(cAmount))
            .Assign("FPrice", DoubleText(Rated(cPrice, dRate)))
            .Assign("FPriceFor", CurrencyText(cPrice))
            .Assign("FAmountIncludeTax", CurrencyText(cIncludeTax))
            .Assign("FAmountIncludeTaxFor", CurrencyText(cIncludeTaxFor)));
    run.Execute(line, sLineTable.c_str());
    run.Rows->MoveNext();
  }
  return totals;
}

}  // namespace opvgl
