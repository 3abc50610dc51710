#include "family/exporter/data_export.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "interfaces/complus.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"

namespace family {
namespace {

using automation::Variant;

constexpr const char* kSource = "Q9IExp.DataExport";

struct TableSpec {
  int32_t lDataType;
  const char* sHeader;
  const char* sKey;    // order of the header rows
  const char* sLines;  // nullptr for base data
};

constexpr TableSpec kTables[] = {
    {1, "ps_Currency", "FCurrencyID", nullptr},
    {2, "ps_Account", "FAccountID", nullptr},
    {3, "ps_VoucherGroup", "FGroupID", nullptr},
    {4, "ps_SettleType", "FItemID", nullptr},
    {51, "ps_Supplier", "FItemID", nullptr},
    {52, "ps_MeasureUnit", "FItemID", nullptr},
    {53, "ps_Material", "FItemID", nullptr},
    {54, "ps_Customer", "FItemID", nullptr},
    {55, "ps_Employee", "FItemID", nullptr},
    {56, "ps_Department", "FItemID", nullptr},
    {101, "ps_Voucher", "FInterID", "ps_VoucherEntry"},
    {111, "ps_PurInvoice", "FInterID", "ps_PurInvoiceEntry"},
    {112, "ps_SaleInvoice", "FInterID", "ps_SaleInvoiceEntry"},
    {121, "ps_PurOrder", "FInterID", "ps_PurOrderEntry"},
    {122, "ps_SaleOrder", "FInterID", "ps_SaleOrderEntry"},
};

const TableSpec* FindSpec(int32_t lDataType) {
  for (const TableSpec& spec : kTables) {
    if (spec.lDataType == lDataType) return &spec;
  }
  return nullptr;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A row version as a number (big-endian, as the database stores it).
uint64_t VersionOf(const Variant& vVersion) {
  uint64_t lValue = 0;
  for (uint8_t b : vVersion.ToBytes()) lValue = (lValue << 8) | b;
  return lValue;
}

Variant VersionBytes(uint64_t lVersion) {
  Variant::Bytes bytes(8);
  for (int i = 7; i >= 0; --i) {
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(lVersion & 0xFF);
    lVersion >>= 8;
  }
  return Variant(std::move(bytes));
}

ado::ConnectionPtr OpenSource(const std::string& sConnectString) {
  ado::ConnectionPtr pConnection = ado::Connection::Create();
  pConnection->CursorLocation = ado::adUseClient;
  pConnection->Open(sConnectString);
  return pConnection;
}

// One output column: where it comes from and what it is called.
struct Column {
  bool bFromLine;
  int32_t lIndex;
  std::string sName;
};

// Base data: the rows of one table above the watermark.
ado::RecordsetPtr ReadBaseData(const ado::ConnectionPtr& pConnection, const TableSpec& spec,
                               uint64_t lWatermark) {
  ado::RecordsetPtr rsTable = pConnection->Execute(std::string("SELECT * FROM ") + spec.sHeader +
                                                   " ORDER BY " + spec.sKey);
  ado::RecordsetPtr rsOut = ado::Recordset::Create();
  for (int32_t i = 0; i < rsTable->FieldCount(); ++i) {
    const ado::Field& field = rsTable->FieldAt(i);
    rsOut->AppendField(field.Name(), field.Type(), field.DefinedSize());
  }
  rsOut->Open();
  for (; !rsTable->Eof(); rsTable->MoveNext()) {
    if (VersionOf(rsTable->Value("FOperDate")) <= lWatermark) continue;
    rsOut->AddNew();
    for (int32_t i = 0; i < rsTable->FieldCount(); ++i) {
      rsOut->SetValue(rsTable->FieldAt(i).Name(), rsTable->Value(i));
    }
    rsOut->Update();
  }
  if (rsOut->RecordCount() > 0) rsOut->MoveFirst();
  return rsOut;
}

// Documents: headers joined with their lines, whole documents above the watermark.
ado::RecordsetPtr ReadDocuments(const ado::ConnectionPtr& pConnection, const TableSpec& spec,
                                uint64_t lWatermark) {
  const bool bVoucher = spec.lDataType == 101;
  ado::RecordsetPtr rsHeads = pConnection->Execute(std::string("SELECT * FROM ") + spec.sHeader +
                                                   " ORDER BY FInterID");
  ado::RecordsetPtr rsLines = pConnection->Execute(std::string("SELECT * FROM ") + spec.sLines +
                                                   " ORDER BY FInterID, FEntryID");

  // Output columns: header columns, then the line columns the header does not have.
  std::vector<Column> columns;
  ado::RecordsetPtr rsOut = ado::Recordset::Create();
  for (int32_t i = 0; i < rsHeads->FieldCount(); ++i) {
    const ado::Field& field = rsHeads->FieldAt(i);
    if (SameName(field.Name(), "FOperDate")) continue;
    columns.push_back({false, i, field.Name()});
    rsOut->AppendField(field.Name(), field.Type(), field.DefinedSize());
  }
  for (int32_t i = 0; i < rsLines->FieldCount(); ++i) {
    const ado::Field& field = rsLines->FieldAt(i);
    std::string sName = field.Name();
    if (SameName(sName, "FOperDate")) continue;
    if (bVoucher && SameName(sName, "FExplanation")) sName = "FExplanationExt";
    if (rsHeads->FieldIndex(sName) >= 0) continue;
    columns.push_back({true, i, sName});
    rsOut->AppendField(sName, field.Type(), field.DefinedSize());
  }
  if (bVoucher) rsOut->AppendField("FEntryCount", ado::adInteger, 0);
  rsOut->AppendField("FOperDate", ado::adBinary, 8);
  rsOut->Open();

  // The rows as values, headers by id and lines grouped by document (in id order).
  using Row = std::vector<Variant>;
  auto rowOf = [](const ado::RecordsetPtr& rs) {
    Row row;
    for (int32_t i = 0; i < rs->FieldCount(); ++i) row.push_back(rs->Value(i));
    return row;
  };
  std::map<int32_t, Row> heads;
  for (; !rsHeads->Eof(); rsHeads->MoveNext()) {
    heads[rsHeads->Value("FInterID").ToLong()] = rowOf(rsHeads);
  }
  std::map<int32_t, std::vector<Row>> linesOf;
  for (; !rsLines->Eof(); rsLines->MoveNext()) {
    linesOf[rsLines->Value("FInterID").ToLong()].push_back(rowOf(rsLines));
  }
  const int32_t lHeadVersion = rsHeads->FieldIndex("FOperDate");
  const int32_t lLineVersion = rsLines->FieldIndex("FOperDate");

  for (const auto& [lInterID, lines] : linesOf) {
    auto head = heads.find(lInterID);
    if (head == heads.end()) continue;  // lines without a header are not a document
    uint64_t lVersion = VersionOf(head->second[static_cast<size_t>(lHeadVersion)]);
    for (const Row& line : lines) {
      lVersion = std::max(lVersion, VersionOf(line[static_cast<size_t>(lLineVersion)]));
    }
    if (lVersion <= lWatermark) continue;

    for (const Row& line : lines) {
      rsOut->AddNew();
      for (const Column& column : columns) {
        const Row& from = column.bFromLine ? line : head->second;
        rsOut->SetValue(column.sName, from[static_cast<size_t>(column.lIndex)]);
      }
      if (bVoucher) rsOut->SetValue("FEntryCount", Variant(static_cast<int32_t>(lines.size())));
      rsOut->SetValue("FOperDate", VersionBytes(lVersion));
      rsOut->Update();
    }
  }
  if (rsOut->RecordCount() > 0) rsOut->MoveFirst();
  return rsOut;
}

}  // namespace

uint64_t ParseWatermark(const std::string& sTimeStamp) {
  if (sTimeStamp.empty()) return 0;
  const bool bPrefixed = sTimeStamp.size() > 2 && sTimeStamp[0] == '0' &&
                         (sTimeStamp[1] == 'x' || sTimeStamp[1] == 'X');
  if (!bPrefixed || sTimeStamp.size() > 18) {
    automation::Raise(automation::kInvalidProcedureCall, kSource,
                      "Invalid watermark: " + sTimeStamp);
  }
  uint64_t lValue = 0;
  for (size_t i = 2; i < sTimeStamp.size(); ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(sTimeStamp[i])));
    int iDigit = -1;
    if (c >= '0' && c <= '9') iDigit = c - '0';
    if (c >= 'A' && c <= 'F') iDigit = c - 'A' + 10;
    if (iDigit < 0) {
      automation::Raise(automation::kInvalidProcedureCall, kSource,
                        "Invalid watermark: " + sTimeStamp);
    }
    lValue = (lValue << 4) | static_cast<uint64_t>(iDigit);
  }
  return lValue;
}

ado::RecordsetPtr DataExportStandIn::GetData(std::string& sConnectString, int32_t& lDataType,
                                             const std::string& sTimeStamp, int32_t& /*lYear*/,
                                             int32_t& /*lPeriod*/) {
  const uint64_t lWatermark = ParseWatermark(sTimeStamp);
  const TableSpec* spec = FindSpec(lDataType);
  if (spec == nullptr) return nullptr;

  complus::SuppressTransaction outside;
  ado::ConnectionPtr pConnection = OpenSource(sConnectString);
  ado::RecordsetPtr rs = spec->sLines == nullptr ? ReadBaseData(pConnection, *spec, lWatermark)
                                                 : ReadDocuments(pConnection, *spec, lWatermark);
  pConnection->Close();
  return rs;
}

bool DataExportStandIn::ReturnID(std::string& sConnectString, const Variant& vInterID,
                                 const Variant& /*vNumber*/, const Variant& vGLInterID,
                                 const Variant& vGLNumber) {
  complus::SuppressTransaction outside;
  ado::ConnectionPtr pConnection = OpenSource(sConnectString);

  ado::CommandPtr pUpdate = ado::Command::Create();
  pUpdate->SetActiveConnection(pConnection);
  pUpdate->CommandText = "UPDATE ps_Voucher SET FGLInterID = ?, FGLNumber = ? WHERE FInterID = ?";
  pUpdate->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0,
                                                Variant(vGLInterID.ToLong())));
  pUpdate->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0,
                                                Variant(vGLNumber.ToLong())));
  pUpdate->Append(ado::Command::CreateParameter("", ado::adInteger, ado::adParamInput, 0,
                                                Variant(vInterID.ToLong())));
  int32_t lAffected = 0;
  pUpdate->Execute(&lAffected);
  pConnection->Close();
  return lAffected > 0;
}

void RegisterDataExport() {
  automation::RegisterClass<DataExportStandIn>(q9iexp::kDataExportProgId);
}

}  // namespace family
