// Where an import run failed, for the person who has to mend the source.
//
// The record loop handles no error: the first one ends the run and reaches the caller with its
// number, source and description unchanged. On its way out of UpdateData the error passes
// NoteRunFailure, which writes down BESIDE the error (never in it) where the run was:
//   - the data type, and the source row (its position in the run and its key fields: FItemID,
//     FInterID, FEntryID, ... whichever the data type has), or the fix-up that was running;
//   - where the error comes from one field, that field and its value. The loop knows which
//     fields the writer read on which row; the ADO layer knows the parameter that did not fit
//     or the column the database named (ado::LastFailurePoint). A conversion error (13, 6, 94)
//     is put on the field last read whose value fails that conversion;
//   - for a fix-up that fails, the rows that make it fail (accounts or items sharing a number,
//     items whose parent is missing, materials without a material one level up or at level 1),
//     read from the GL in the same transaction;
//   - a one-line hint for the failures the source commonly causes: a missing parent item or
//     account, two rows with one number, a missing currency, a reference the on-demand import
//     cannot find.
// The note is kept per thread. A nested run (the on-demand import of GetNativeID) that fails
// writes the note; the runs around it add themselves as "during" lines. The note of a run is
// cleared when the next outermost run starts (ClearRunFailure, called by Import).
//
// Nothing here raises: a fault while gathering the note leaves that part out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace opvgl {

struct ImportRun;

struct FailedField {
  std::string Name;             // the source field, or "" when only the parameter is known
  automation::Variant Value;    // its value on the source row
  std::string Where;            // what took it: "parameter 3 (adVarChar(3))", "column FNumber"
};

struct RunFailure {
  // The error the note belongs to.
  int32_t Number = 0;
  std::string Source;
  std::string Description;

  int32_t DataType = 0;
  std::string Step;             // "" while writing rows; otherwise the fix-up that failed
  int32_t Row = 0;              // 1-based position of the source row in the run (0: none)
  int32_t RowCount = 0;         // rows the run was given
  std::vector<std::pair<std::string, automation::Variant>> Keys;  // key fields of the row
  std::optional<FailedField> Field;
  std::string Column;           // the column the database named, "table.column" or "column"
  std::vector<std::string> Offenders;  // rows that make a fix-up fail, as text
  std::vector<std::string> During;     // the outer runs, innermost first, as text
  std::string Hint;                    // what to fix in the source, "" when no hint applies
};

// Records where `run` was when `error` left it (see above). Called by UpdateData only.
void NoteRunFailure(ImportRun& run, const automation::Error& error);

// The note of the last failed run on this thread that belongs to `error` (same number, source
// and description), or nullptr.
const RunFailure* RunFailureOf(const automation::Error& error);

// Forgets the note of this thread.
void ClearRunFailure();

// The note as lines for a person, in this order: "data type: ...", "failed in: ..." (a fix-up),
// "source row: ...", "field: ...", "column: ...", "rows at fault: ..." (one per row),
// "during: ..." (one per outer run), "hint: ...". Lines without content are left out.
std::vector<std::string> DescribeRunFailure(const RunFailure& failure);

// A value as the lines show it: Null, numbers as they are, texts in apostrophes (long texts cut,
// with their length).
std::string ShowValue(const automation::Variant& vValue);

}  // namespace opvgl
