// Mechanics shared by the document writers (purchase and sales invoices, purchase and sales
// contracts).
//
// Document rows: the source delivers one row per line; the rows of one document are consecutive
// and carry the same FInterID. The document's own fields are read on its first row, which is
// also its first line. The first row with another FInterID, or the end of the rows, ends it.
//
// Values that go into a statement built by concatenation are never the source's text: ids are
// converted to 32-bit integers and printed in decimal, amounts to currency values (four
// decimals, rounded half to even, no trailing zeros), quantities and rates to numbers, and texts
// go through QuoteSQL (common/sql_text.h). A value that cannot be converted raises the automation
// conversion error (13 type mismatch, 94 invalid use of Null, 6 overflow), which ends the run.
//
// Running totals are currency values, added exactly. A "rated" value is a currency value turned
// into a double and multiplied by the document rate in double arithmetic.
#pragma once

#include <cstdint>
#include <string>

#include "common/sql_text.h"
#include "common/statement_builder.h"
#include "platform/automation/currency.h"
#include "platform/automation/variant.h"
#include "writers/record_loop.h"

namespace opvgl {

// Rate lookup on run.MainCommand: t_Currency.FExchangeRate of the current row's FCurrencyID
// (currency 1 when it is Null). Raises &H80044047, kUpdateDataSource, "Invalid CurrencyID" when
// the ledger has no such currency; a Null rate raises 94.
double LookupDocumentRate(ImportRun& run);

// FInterID of the current row as a 32-bit integer.
int32_t DocumentID(const ImportRun& run);

// True while the rows stand on a line of document lDocumentID (not at the end, same FInterID).
bool OnDocumentLine(const ImportRun& run, int32_t lDocumentID);

// After the lines the rows stand on the next document's first row or at the end; moves them
// back to this document's last row, so that the record loop's forward step brings the next one.
void StepBack(ImportRun& run);

// The select items that both invoice headers start with, read from the document's first row:
// FInvoiceID (FInterID), FNumber (FBillNo, quoted), FType (3 when FTranType is
// lSpecialTranType, else 1), FDate (a parameter), FImport 1, FVoucherID (FGLInterID, 0 when
// Null), FGroupID (0 when FGLInterID is Null, else a subquery for the group of that voucher),
// FExplanation (FNote, quoted; '' when Null) and FCurrencyID (1 when Null).
SqlList InvoiceHeaderItems(const ImportRun& run, int32_t lSpecialTranType);

// Running totals of one document, in its own currency.
struct DocumentTotals {
  automation::Currency Amount;
  automation::Currency Tax;
};

// ---- Rated values ------------------------------------------------------------------------------

// A rated value: cValue as a double times dRate.
double Rated(automation::Currency cValue, double dRate);
// A rated value rounded to a currency value (half to even).
automation::Currency RatedCurrency(automation::Currency cValue, double dRate);

}  // namespace opvgl
