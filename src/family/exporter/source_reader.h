// What GetData reads from the source database: the rows of one data type above a watermark,
// filtered by the database (only the rows and documents above the watermark are read, never
// whole tables), as an in-memory recordset positioned on its first row that can move both ways.
//
// ReadBaseData: every column of the table, for the rows whose FOperDate lies above the
// watermark, ordered by the table's key.
//
// ReadDocuments: one row per line of every document whose header or any line lies above the
// watermark, with all the document's lines. Each row holds the header's columns, then the line
// columns whose names the header does not have (a voucher entry's FExplanation comes as
// FExplanationExt), vouchers then FEntryCount (the number of their lines), and last FOperDate:
// the newest row version of the header and all lines, the same on every row of the document.
// Documents are ordered by FInterID, lines by FEntryID; a header without lines, or lines
// without a header, are no document. The header and its lines are read by one statement, so a
// document is never delivered half changed.
//
// Vouchers carry FGLInterID and FGLNumber from the link table kVoucherLinkTable (what ReturnID
// recorded) when it holds the voucher, otherwise the values of the voucher's own columns (for a
// source system that fills these itself).
#pragma once

#include <cstdint>

#include "family/exporter/source_tables.h"
#include "interfaces/ado.h"

namespace family {

ado::RecordsetPtr ReadBaseData(const ado::ConnectionPtr& pConnection, const SourceTable& table,
                               uint64_t lWatermark);

ado::RecordsetPtr ReadDocuments(const ado::ConnectionPtr& pConnection, const SourceTable& table,
                                uint64_t lWatermark);

}  // namespace family
