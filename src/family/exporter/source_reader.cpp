#include "family/exporter/source_reader.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "family/exporter/paged_recordset.h"
#include "family/exporter/row_version.h"
#include "interfaces/complus.h"
#include "platform/automation/text.h"

namespace family {
namespace {

using automation::Variant;
using Row = std::vector<Variant>;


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

// The statement of a page of ReadDocuments: the lines of the documents that `sCondition` (on
// the lines, alias e) selects, with their headers. The lines drive the join: the database then
// needs a lookup on the headers only, which are fewer than the lines.
std::string DocumentQuery(const SourceTable& table, bool bVoucher, const std::string& sCondition) {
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
  return sText + " WHERE " + sCondition + " ORDER BY e.FInterID, e.FEntryID";
}


constexpr int32_t kPageRows = 512;       // base data rows per page
constexpr int32_t kPageDocuments = 64;   // documents per page

// Runs a query with the given parameters (row versions as binary, other values as integers).
ado::RecordsetPtr Query(const ado::ConnectionPtr& pConnection, const std::string& sText,
                        const std::vector<ado::ParameterPtr>& params) {
  ado::CommandPtr pCommand = ado::Command::Create();
  pCommand->SetActiveConnection(pConnection);
  pCommand->CommandText = sText;
  for (const ado::ParameterPtr& p : params) pCommand->Append(p);
  return pCommand->Execute();
}

ado::ParameterPtr IntParameter(int32_t lValue) {
  return ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0, Variant(lValue));
}

int32_t Count(const ado::ConnectionPtr& pConnection, const std::string& sText,
              const std::vector<ado::ParameterPtr>& params) {
  ado::RecordsetPtr rs = Query(pConnection, sText, params);
  return rs->Eof() ? 0 : rs->Value(0).ToLong();
}

std::vector<ado::Field> FieldsOf(const ado::RecordsetPtr& rs) {
  std::vector<ado::Field> fields;
  for (int32_t i = 0; i < rs->FieldCount(); ++i) fields.push_back(rs->FieldAt(i));
  return fields;
}

}  // namespace

ado::RecordsetPtr ReadBaseData(const ado::ConnectionPtr& pConnection, const SourceTable& table,
                               uint64_t lWatermark) {
  const std::string sTable = table.sHeader;
  const std::string sKey = table.sKey;
  const std::string sAbove = " WHERE FOperDate > ?";
  const int32_t lCount = Count(pConnection, "SELECT COUNT(*) FROM " + sTable + sAbove,
                               {VersionParameter(lWatermark)});
  std::vector<ado::Field> fields = FieldsOf(pConnection->Execute("SELECT TOP 0 * FROM " + sTable));
  int32_t lKey = -1;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (automation::EqualsNoCase(fields[i].Name(), sKey)) lKey = static_cast<int32_t>(i);
  }
  // Pages in key order, each starting after the last key of the one before.
  const std::string sPage = "SELECT TOP " + std::to_string(kPageRows) + " * FROM " + sTable + sAbove;
  auto start = [=]() -> PagedRecordset::NextPage {
    auto last = std::make_shared<std::optional<Variant>>();
    return [=](std::vector<Row>& rows) {
      complus::SuppressTransaction outside;
      std::vector<ado::ParameterPtr> params = {VersionParameter(lWatermark)};
      std::string sText = sPage;
      if (last->has_value()) {
        sText += " AND " + sKey + " > ?";
        params.push_back(IntParameter((*last)->ToLong()));
      }
      ado::RecordsetPtr rs = Query(pConnection, sText + " ORDER BY " + sKey, params);
      for (; !rs->Eof(); rs->MoveNext()) {
        Row row;
        row.reserve(static_cast<size_t>(rs->FieldCount()));
        for (int32_t i = 0; i < rs->FieldCount(); ++i) row.push_back(rs->Value(i));
        *last = row[static_cast<size_t>(lKey)];
        rows.push_back(std::move(row));
      }
      return static_cast<int32_t>(rows.size()) == kPageRows;
    };
  };
  return std::make_shared<PagedRecordset>(std::move(fields), lCount, start);
}

ado::RecordsetPtr ReadDocuments(const ado::ConnectionPtr& pConnection, const SourceTable& table,
                                uint64_t lWatermark) {
  const bool bVoucher = table.lDataType == kVoucherDataType;
  const std::string sHeader = table.sHeader;
  const std::string sLines = table.sLines;
  // The header's columns, with which the joined rows begin.
  ado::RecordsetPtr rsHeader = pConnection->Execute("SELECT TOP 0 * FROM " + sHeader);
  const int32_t lHeaderCount = rsHeader->FieldCount();
  ado::RecordsetPtr rsShape = pConnection->Execute(DocumentQuery(table, bVoucher, "1 = 0"));
  const int32_t lLineEnd = rsShape->FieldCount() - (bVoucher ? 3 : 0);

  // Output columns: header columns, then the line columns the header does not have.
  JoinedRow joined;
  joined.lInterID = rsHeader->FieldIndex("FInterID");
  joined.lHeaderVersion = rsHeader->FieldIndex("FOperDate");
  if (bVoucher) joined.lLink = lLineEnd;
  std::vector<Column> columns;
  std::vector<ado::Field> fields;
  for (int32_t i = 0; i < lLineEnd; ++i) {
    const ado::Field& field = rsShape->FieldAt(i);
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
    fields.emplace_back(sName, field.Type(), field.DefinedSize());
  }
  if (bVoucher) fields.emplace_back("FEntryCount", ado::adInteger, 0);
  fields.emplace_back("FOperDate", ado::adBinary, 8);

  // A document is offered when its header or one of its lines lies above the watermark.
  const std::string sOffered = "(h.FOperDate > ? OR EXISTS (SELECT * FROM " + sLines +
                               " x WHERE x.FInterID = h.FInterID AND x.FOperDate > ?))";
  const int32_t lCount =
      Count(pConnection,
            "SELECT COUNT(*) FROM " + sLines + " e INNER JOIN " + sHeader +
                " h ON h.FInterID = e.FInterID WHERE " + sOffered,
            {VersionParameter(lWatermark), VersionParameter(lWatermark)});
  const std::string sIds = "SELECT TOP " + std::to_string(kPageDocuments) + " h.FInterID FROM " + sHeader +
                           " h WHERE h.FInterID > ? AND " + sOffered + " ORDER BY h.FInterID";
  const std::string sRows = DocumentQuery(table, bVoucher, "e.FInterID BETWEEN ? AND ?");

  // The output rows of one document: its row version is the newest of all of them.
  auto deliver = [=](std::vector<Row>& document, std::vector<Row>& rows) {
    uint64_t lVersion = VersionOf(document.front()[static_cast<size_t>(joined.lHeaderVersion)]);
    for (const Row& line : document) {
      lVersion = std::max(lVersion, VersionOf(line[static_cast<size_t>(joined.lLineVersion)]));
    }
    for (const Row& line : document) {
      Row out;
      out.reserve(columns.size() + 2);
      for (const Column& column : columns) out.push_back(line[static_cast<size_t>(column.lIndex)]);
      if (bVoucher) {
        const size_t lLink = static_cast<size_t>(joined.lLink);
        if (!line[lLink].IsNull()) {  // the link recorded by ReturnID wins
          for (size_t i = 0; i < columns.size(); ++i) {
            if (automation::EqualsNoCase(columns[i].sName, "FGLInterID")) out[i] = line[lLink + 1];
            if (automation::EqualsNoCase(columns[i].sName, "FGLNumber")) out[i] = line[lLink + 2];
          }
        }
        out.push_back(Variant(static_cast<int32_t>(document.size())));
      }
      out.push_back(VersionBytes(lVersion));
      rows.push_back(std::move(out));
    }
    document.clear();
  };
  // Pages of documents in FInterID order: their ids first, then all their lines by one
  // statement, so a document is never delivered half changed.
  auto start = [=]() -> PagedRecordset::NextPage {
    auto last = std::make_shared<int32_t>(std::numeric_limits<int32_t>::min());
    return [=](std::vector<Row>& rows) {
      complus::SuppressTransaction outside;
      ado::RecordsetPtr rsIds = Query(pConnection, sIds,
                                      {IntParameter(*last), VersionParameter(lWatermark),
                                       VersionParameter(lWatermark)});
      std::set<int32_t> ids;
      for (; !rsIds->Eof(); rsIds->MoveNext()) ids.insert(rsIds->Value(0).ToLong());
      if (ids.empty()) return false;
      *last = *ids.rbegin();
      ado::RecordsetPtr rsRows =
          Query(pConnection, sRows, {IntParameter(*ids.begin()), IntParameter(*ids.rbegin())});
      const size_t lInterID = static_cast<size_t>(joined.lInterID);
      std::vector<Row> document;
      for (; !rsRows->Eof(); rsRows->MoveNext()) {
        Row row;
        row.reserve(static_cast<size_t>(rsRows->FieldCount()));
        for (int32_t i = 0; i < rsRows->FieldCount(); ++i) row.push_back(rsRows->Value(i));
        if (!ids.count(row[lInterID].ToLong())) continue;  // a document in between, not offered
        if (!document.empty() && row[lInterID].ToLong() != document.front()[lInterID].ToLong()) {
          deliver(document, rows);
        }
        document.push_back(std::move(row));
      }
      if (!document.empty()) deliver(document, rows);
      return static_cast<int32_t>(ids.size()) == kPageDocuments;
    };
  };
  return std::make_shared<PagedRecordset>(std::move(fields), lCount, start);
}

}  // namespace family
