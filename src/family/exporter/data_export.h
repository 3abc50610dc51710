// Stand-in of the PSI system's export component, ProgID "Q9IExp.DataExport".
//
// It reads the source database that the import connection string names (Data Source = the
// server directory, Initial Catalog = the database; schema/source.sql, documented in
// schema/README-source.md). All its database work runs outside the host transaction, so what
// ReturnID writes commits on its own, whatever becomes of the import.
//
// GetData(connection string, data type, watermark, year, period):
//   - The watermark is "0x" followed by up to 16 hexadecimal digits (the row version of the
//     newest row already imported); "0x0" and the empty text ask for every row. Anything else
//     raises 5 (invalid argument).
//   - Base data (1 to 4, 51 to 56): every row of the data type's table whose FOperDate lies
//     above the watermark, with all columns of the table, ordered by the table's key.
//   - Documents (101, 111, 112, 121, 122): one row per line, the header's columns first and then
//     the line's (line columns whose name the header has already are left out; the voucher
//     entry's FExplanation is delivered as FExplanationExt). A document is delivered, with all
//     its lines, when its header or any of its lines changed after the watermark; FOperDate on
//     each of its rows is the newest row version of the header and its lines. Vouchers also
//     carry FEntryCount, the number of their lines. Documents are ordered by FInterID, lines by
//     FEntryID; a header without lines is not delivered.
//   - Other data types: nullptr.
//   The result is an in-memory recordset, positioned on its first row, that can move both ways.
//   Year and period are left unchanged.
// ReturnID(connection string, source voucher id, source voucher number, GL voucher id, GL
//   voucher number): stores the GL id and number in ps_Voucher.FGLInterID/FGLNumber of the
//   source voucher and returns True; returns False when the source voucher does not exist.
#pragma once

#include "interfaces/data_export.h"

namespace family {

class DataExportStandIn : public q9iexp::DataExport {
 public:
  ado::RecordsetPtr GetData(std::string& sConnectString, int32_t& lDataType,
                            const std::string& sTimeStamp, int32_t& lYear,
                            int32_t& lPeriod) override;
  bool ReturnID(std::string& sConnectString, const automation::Variant& vInterID,
                const automation::Variant& vNumber, const automation::Variant& vGLInterID,
                const automation::Variant& vGLNumber) override;
};

// Registers the stand-in under "Q9IExp.DataExport". Idempotent.
void RegisterDataExport();

// The numeric value of a watermark text (see GetData); raises 5 when it is not one.
uint64_t ParseWatermark(const std::string& sTimeStamp);

}  // namespace family
