// Stand-in of the PSI system's export component, ProgID "Q9IExp.DataExport".
//
// It reads the source database that the import connection string names (Data Source = the
// server directory, Initial Catalog = the database; schema/source.sql, documented in
// schema/README-source.md). An object keeps one connection to the source for its life (the
// import creates one object per run), opened on first use and opened anew when a call names
// another connection string. The connection is opened, and all database work runs, outside the
// host transaction, so what ReturnID writes commits on its own, whatever becomes of the import.
//
// GetData(connection string, data type, watermark, year, period):
//   - The watermark is "0x" followed by up to 16 hexadecimal digits (the row version of the
//     newest row already imported); "0x0" and the empty text ask for every row. Anything else
//     raises 5 (invalid argument).
//   - Base data (1 to 4, 51 to 56) and documents (101, 111, 112, 121, 122): the rows above the
//     watermark, selected by the database, as source_reader.h describes (documents whole, one
//     row per line, FOperDate the document's newest row version; vouchers with FEntryCount and
//     with FGLInterID/FGLNumber of the link that ReturnID recorded, when there is one).
//   - Other data types: nullptr.
//   The result is an in-memory recordset, positioned on its first row, that can move both ways.
//   Year and period are left unchanged.
// ReturnID(connection string, source voucher id, source voucher number, GL voucher id, GL
//   voucher number): records the GL id and number of the source voucher in ps_VoucherGLLink
//   (replacing an earlier link) and returns True; returns False, recording nothing, when
//   ps_Voucher has no such voucher. ps_Voucher itself is not written, so its row version stays
//   and the next import does not offer the voucher again.
//
// A stand-in made with bHoldBack (glimport import --dry-run) writes nothing to the source: its
// ReturnID converts its arguments as above and answers whether ps_Voucher holds the voucher,
// recording no link; HeldBackReturnIDs() counts the reports kept from the source.
#pragma once

#include <string>

#include "interfaces/data_export.h"

namespace family {

class DataExportStandIn : public q9iexp::DataExport {
 public:
  DataExportStandIn() = default;
  explicit DataExportStandIn(bool bHoldBack) : holdBack_(bHoldBack) {}
  ~DataExportStandIn() override;
  DataExportStandIn(const DataExportStandIn&) = delete;
  DataExportStandIn& operator=(const DataExportStandIn&) = delete;

  ado::RecordsetPtr GetData(std::string& sConnectString, int32_t& lDataType,
                            const std::string& sTimeStamp, int32_t& lYear,
                            int32_t& lPeriod) override;
  bool ReturnID(std::string& sConnectString, const automation::Variant& vInterID,
                const automation::Variant& vNumber, const automation::Variant& vGLInterID,
                const automation::Variant& vGLNumber) override;

 private:
  // The open connection to the source named by sConnectString. Call it outside the host
  // transaction (a connection enlists in the transaction active when it opens).
  const ado::ConnectionPtr& Source(const std::string& sConnectString);

  ado::ConnectionPtr connection_;
  std::string connectString_;
  bool holdBack_ = false;
};

// The ReturnID reports that stand-ins made with bHoldBack kept from the source (process-wide).
int64_t HeldBackReturnIDs();

// Registers the stand-in under "Q9IExp.DataExport". Idempotent.
void RegisterDataExport();

// The numeric value of a watermark text (see GetData); raises 5 when it is not one.
uint64_t ParseWatermark(const std::string& sTimeStamp);

}  // namespace family
