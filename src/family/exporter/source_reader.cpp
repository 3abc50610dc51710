#include "family/exporter/source_reader.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "family/exporter/row_version.h"
#include "platform/automation/text.h"

namespace family {
namespace {

using automation::Variant;
using Row = std::vector<Variant>;

// Runs a query whose every parameter is the watermark.
ado::RecordsetPtr QueryAbove(const ado::ConnectionPtr& pConnection, const std::string& sText,
                             int32_t lParameters, uint64_t lWatermark) {
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandText = sText;
  for (int32_t i = 0; i < lParameters; ++i) pCommand->Append(VersionParameter(lWatermark));
  return pCommand->Execute();
}

// One output column of a document row: its position in the joined row and its name.
struct Column {
  int32_t lIndex;
  std::string sName;
};

// The positions of the joined row (header columns, line columns, then for vouchers the link).
struct JoinedRow {
  int32_t lInterID = -1;       // the header's FInterID
  int32_t lHeaderVersion = -1;  // the header's FOperDate
  int32_t lLineVersion = -1;    // the line's FOperDate
  int32_t lLink = -1;           // FLinkInterID, FLinkGLInterID, FLinkGLNumber; -1 without
};

// The statement of ReadDocuments, with two watermark parameters when bAboveWatermark (without,
// it reads every document: each row version lies above 0). The lines drive the join: the
// database then needs a lookup on the headers only, which are fewer than the lines.
std::string DocumentQuery(const SourceTable& table, bool bVoucher, bool bAboveWatermark) {
  const std::string sHeader = table.sHeader;
  const std::string sLines = table.sLines;
  std::string sText = "SELECT h.*, e.*";
  if (bVoucher) {
    sText += ", l.FInterID AS FLinkInterID, l.FGLInterID AS FLinkGLInterID, "
             "l.FGLNumber AS FLinkGLNumber";
  }
  sText += " FROM " + sLines + " e INNER JOIN " + sHeader + " h ON h.FInterID = e.FInterID";
  if (bVoucher) {
    sText += std::string(" LEFT JOIN ") + kVoucherLinkTable + " l ON l.FInterID = e.FInterID";
  }
  if (bAboveWatermark) {
    sText += " WHERE e.FInterID IN (SELECT FInterID FROM " + sHeader +
             " WHERE FOperDate > ? UNION SELECT FInterID FROM " + sLines + " WHERE FOperDate > ?)";
  }
  return sText + " ORDER BY e.FInterID, e.FEntryID";
}

}  // namespace

ado::RecordsetPtr ReadBaseData(const ado::ConnectionPtr& pConnection, const SourceTable& table,
                               uint64_t lWatermark) {
  return QueryAbove(pConnection,
                    std::string("SELECT * FROM ") + table.sHeader +
                        " WHERE FOperDate > ? ORDER BY " + table.sKey,
                    1, lWatermark);
}

ado::RecordsetPtr ReadDocuments(const ado::ConnectionPtr& pConnection, const SourceTable& table,
                                uint64_t lWatermark) {
  const bool bVoucher = table.lDataType == kVoucherDataType;
  // The header's columns, with which the joined rows begin.
  ado::RecordsetPtr rsHeader =
      pConnection->Execute(std::string("SELECT TOP 0 * FROM ") + table.sHeader);
  const int32_t lHeaderCount = rsHeader->FieldCount();
  const bool bAboveWatermark = lWatermark > 0;
  ado::RecordsetPtr rsRows = QueryAbove(pConnection, DocumentQuery(table, bVoucher, bAboveWatermark),
                                        bAboveWatermark ? 2 : 0, lWatermark);
  const int32_t lLineEnd = rsRows->FieldCount() - (bVoucher ? 3 : 0);

  // Output columns: header columns, then the line columns the header does not have.
  JoinedRow joined;
  joined.lInterID = rsHeader->FieldIndex("FInterID");
  joined.lHeaderVersion = rsHeader->FieldIndex("FOperDate");
  if (bVoucher) joined.lLink = lLineEnd;
  std::vector<Column> columns;
  ado::RecordsetPtr rsOut = ado::Recordset::Create();
  for (int32_t i = 0; i < lLineEnd; ++i) {
    const ado::Field& field = rsRows->FieldAt(i);
    std::string sName = field.Name();
    if (automation::EqualsNoCase(sName, "FOperDate")) {
      if (i >= lHeaderCount) joined.lLineVersion = i;
      continue;
    }
    if (i >= lHeaderCount) {
      if (bVoucher && automation::EqualsNoCase(sName, "FExplanation")) sName = "FExplanationExt";
      if (rsHeader->FieldIndex(sName) >= 0) continue;
    }
    columns.push_back({i, sName});
    rsOut->AppendField(sName, field.Type(), field.DefinedSize());
  }
  if (bVoucher) rsOut->AppendField("FEntryCount", ado::adInteger, 0);
  rsOut->AppendField("FOperDate", ado::adBinary, 8);
  rsOut->Open();

  // The rows of one document at a time: its row version is the newest of all of them.
  std::vector<Row> document;
  auto deliver = [&] {
    uint64_t lVersion = VersionOf(document.front()[static_cast<size_t>(joined.lHeaderVersion)]);
    for (const Row& line : document) {
      lVersion = std::max(lVersion, VersionOf(line[static_cast<size_t>(joined.lLineVersion)]));
    }
    for (const Row& line : document) {
      rsOut->AddNew();
      for (const Column& column : columns) {
        rsOut->SetValue(column.sName, line[static_cast<size_t>(column.lIndex)]);
      }
      if (bVoucher) {
        const size_t lLink = static_cast<size_t>(joined.lLink);
        if (!line[lLink].IsNull()) {  // the link recorded by ReturnID wins
          rsOut->SetValue("FGLInterID", line[lLink + 1]);
          rsOut->SetValue("FGLNumber", line[lLink + 2]);
        }
        rsOut->SetValue("FEntryCount", Variant(static_cast<int32_t>(document.size())));
      }
      rsOut->SetValue("FOperDate", VersionBytes(lVersion));
      rsOut->Update();
    }
    document.clear();
  };
  const size_t lInterID = static_cast<size_t>(joined.lInterID);
  for (; !rsRows->Eof(); rsRows->MoveNext()) {
    Row row;
    row.reserve(static_cast<size_t>(rsRows->FieldCount()));
    for (int32_t i = 0; i < rsRows->FieldCount(); ++i) row.push_back(rsRows->Value(i));
    if (!document.empty() && row[lInterID].ToLong() != document.front()[lInterID].ToLong()) {
      deliver();
    }
    document.push_back(std::move(row));
  }
  if (!document.empty()) deliver();
  if (rsOut->RecordCount() > 0) rsOut->MoveFirst();
  return rsOut;
}

}  // namespace family
