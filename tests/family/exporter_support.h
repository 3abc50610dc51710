// Helpers of the export stand-in's tests: a source database (with the GL beside it, from
// ImportFixture) and the stand-in reading it.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "family/exporter/data_export.h"
#include "import_fixture.h"

namespace exportertest {

// "0x" and the 16 upper-case hexadecimal digits of a row version, as the import keeps it.
inline std::string Watermark(const automation::Variant& vVersion) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string sText = "0x";
  for (uint8_t b : vVersion.ToBytes()) {
    sText += kDigits[b >> 4];
    sText += kDigits[b & 0x0F];
  }
  return sText;
}

// The shortest watermark text of a value ("0x7D5").
inline std::string ShortWatermark(uint64_t lValue) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%" PRIX64, lValue);
  return buffer;
}

class SourceFixture {
 public:
  SourceFixture() {
    // Ten digits, to fill large tables with INSERT ... SELECT.
    db.ExecSource("CREATE TABLE n (i int NOT NULL)");
    db.ExecSource("INSERT INTO n (i) VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)");
  }

  ado::RecordsetPtr GetData(int32_t lDataType, const std::string& sWatermark) {
    std::string sConnect = db.SourceConnectString();
    int32_t lYear = 2026, lPeriod = 1;
    return exporter.GetData(sConnect, lDataType, sWatermark, lYear, lPeriod);
  }
  bool ReturnID(int32_t lInterID, int32_t lGLInterID, int32_t lGLNumber) {
    std::string sConnect = db.SourceConnectString();
    return exporter.ReturnID(sConnect, automation::Variant(lInterID), automation::Variant(lInterID),
                             automation::Variant(lGLInterID), automation::Variant(lGLNumber));
  }
  // The newest row version of the tables, as a watermark.
  std::string Newest(const std::vector<std::string>& tables) const {
    std::string sNewest = "0x0000000000000000";
    for (const std::string& sTable : tables) {
      const std::string sTableNewest =
          Watermark(db.QuerySource("SELECT MAX(FOperDate) FROM " + sTable).at(0).at(0));
      if (sTableNewest > sNewest) sNewest = sTableNewest;
    }
    return sNewest;
  }

  testsupport::ImportFixture db;
  family::DataExportStandIn exporter;
};

// The values of some fields on every row of a recordset, from its current row on; -1 for Null.
inline std::vector<std::vector<int32_t>> Columns(const ado::RecordsetPtr& rs,
                                                 const std::vector<std::string>& fields) {
  std::vector<std::vector<int32_t>> rows;
  for (; !rs->Eof(); rs->MoveNext()) {
    std::vector<int32_t> row;
    for (const std::string& sField : fields) {
      const automation::Variant& vValue = rs->Value(sField);
      row.push_back(vValue.IsNull() ? -1 : vValue.ToLong());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace exportertest
