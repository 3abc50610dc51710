// The lines of an invoice, shared by the purchase and the sales invoice writer.
//
// Every row of the invoice (document rows, see document_mechanics.h) becomes one row of the line
// table (ICPurEntry or STInvoiceDetail), inserted on a line command of its own kind (one command
// for the invoice, new text per line). Per line the writer reads FTaxAmount, FAmount and FPrice
// as currency values (rounded to four decimals, halves to even, before anything is summed or
// written), checks that FQty and FTaxRate are numbers, and resolves the material (FItemID, data
// type 53) to its GL item id, which may run a nested import of materials.
//
// Amounts including tax of a line, chosen to agree with the sales invoice header:
//   FAmountIncludeTaxFor = amount + tax (exact currency addition, invoice currency);
//   FAmountIncludeTax    = rated amount and rated tax, each rounded to a currency value, added.
// So the lines' FAmountIncludeTaxFor add up exactly to the header's; in the base currency the
// sum of the lines may differ from the header in the last decimal, because the header rounds
// the rated totals and the lines round each rated line value.
#pragma once

#include <cstdint>
#include <string>

#include "writers/document_mechanics.h"
#include "writers/record_loop.h"

namespace opvgl {

// Writes the lines of invoice lInvoiceID, starting on the current row, into sLineTable and
// returns their totals. The rows are left on the first row after the invoice, or at the end.
DocumentTotals WriteInvoiceLines(ImportRun& run, const std::string& sLineTable,
                                 int32_t lInvoiceID, double dRate);

}  // namespace opvgl
