// Q9IExp.DataExport: the purchase–sale–inventory system's export component.
//
// The import creates it by plain object creation (outside the host transaction: what it writes
// into the source database commits on its own) and relies on:
//   - GetData(import connection string, data type, watermark, year, period): the source rows of
//     the data type whose row version lies above the watermark, as a client-side recordset that
//     can also move backwards, or nullptr when there is nothing to deliver. Every row carries
//     FOperDate, the 8-byte row version of the row; the rows of one document (voucher, invoice,
//     order) are consecutive, one row per line, and the first row of a document carries the
//     document's newest row version. A watermark of "0x0" or the empty text asks for every row.
//     The by-reference arguments may be changed by the component; the import goes on with
//     whatever they hold afterwards.
//   - ReturnID(import connection string, source voucher id, source voucher number, GL voucher
//     id, GL voucher number): records the GL voucher on the source voucher; True when the
//     source system accepted the report (the source voucher exists), False otherwise.
// Failures are raised as automation::Error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "interfaces/ado.h"
#include "platform/automation/object.h"
#include "platform/automation/variant.h"

namespace q9iexp {

inline constexpr const char* kDataExportProgId = "Q9IExp.DataExport";

class DataExport : public automation::Object {
 public:
  virtual ado::RecordsetPtr GetData(std::string& sConnectString, int32_t& lDataType,
                                    const std::string& sTimeStamp, int32_t& lYear,
                                    int32_t& lPeriod) = 0;
  virtual bool ReturnID(std::string& sConnectString, const automation::Variant& vInterID,
                        const automation::Variant& vNumber, const automation::Variant& vGLInterID,
                        const automation::Variant& vGLNumber) = 0;
};

using DataExportPtr = std::shared_ptr<DataExport>;

}  // namespace q9iexp
