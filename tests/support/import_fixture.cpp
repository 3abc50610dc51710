#include "import_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/sql_text.h"
#include "family/exporter/data_export.h"
#include "family/resloader/resource_loader.h"
#include "family/security/security_info.h"
#include "gl_database.h"
#include "import/source_login.h"
#include "platform/automation/registry.h"
#include "platform/complus/host.h"
#include "platform/engine/engine.h"
#include "source_tree.h"
#include "test_helpers.h"

namespace testsupport {
namespace {

using automation::Variant;

ado::ConnectionPtr Open(const std::string& sConnectString) {
  ado::ConnectionPtr pConnection = OpenConnection(sConnectString);
  pConnection->CommandTimeout = 0;
  return pConnection;
}

Rows Query(const std::string& sConnectString, const std::string& sSql) {
  ado::ConnectionPtr pConnection = Open(sConnectString);
  ado::RecordsetPtr rs = pConnection->Execute(sSql);
  Rows rows;
  if (rs->State() == ado::adStateOpen) {
    for (; !rs->Eof(); rs->MoveNext()) {
      Row row;
      for (int32_t i = 0; i < rs->FieldCount(); ++i) row.push_back(rs->Value(i));
      rows.push_back(std::move(row));
    }
  }
  pConnection->Close();
  return rows;
}

void Exec(const std::string& sConnectString, const std::string& sSql) {
  ado::ConnectionPtr pConnection = Open(sConnectString);
  pConnection->Execute(sSql);
  pConnection->Close();
}

}  // namespace


ImportFixture::ImportFixture() {
  std::string sTemplate = (std::filesystem::temp_directory_path() / "glimport-test-XXXXXX").string();
  std::vector<char> buffer(sTemplate.begin(), sTemplate.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  server_ = buffer.data();

  family::SetResourceDirectory(SourcePath("resources"));
  family::RegisterResourceLoader();
  family::RegisterSecurityInfo();
  family::RegisterDataExport();
  opvgl::RegisterImportData();

  CreateLedger(server_, "gl");
  CreateEmptyDatabase(server_, "psi");
  ado::ConnectionPtr pSource = Open(SourceConnectString());
  ado::ExecuteScript(pSource, ReadFile(SourcePath("schema/source.sql")));
  pSource->Close();
  SetProfile("ImportConnectString", opvgl::BuildStoredImportConnectString(server_, "psi"));
  family::SetSecurityLedger(GLConnectString());
}

ImportFixture::~ImportFixture() {
  std::error_code ignored;
  std::filesystem::remove_all(server_, ignored);
}

std::string ImportFixture::GLConnectString() const { return EngineConnectString(server_, "gl"); }
std::string ImportFixture::SourceConnectString() const { return EngineConnectString(server_, "psi"); }

std::string ImportFixture::Dsn(const std::string& sLanguage) const {
  return "ConnectString={" + GLConnectString() +
         "};DBMS Name=Microsoft SQL Server;UserID=16;UserName=tester;LANGUAGE=" + sLanguage;
}

void ImportFixture::ExecGL(const std::string& sSql) const { Exec(GLConnectString(), sSql); }
void ImportFixture::ExecSource(const std::string& sSql) const {
  Exec(SourceConnectString(), sSql);
}
Rows ImportFixture::QueryGL(const std::string& sSql) const { return Query(GLConnectString(), sSql); }
Rows ImportFixture::QuerySource(const std::string& sSql) const {
  return Query(SourceConnectString(), sSql);
}

Variant ImportFixture::ScalarGL(const std::string& sSql) const {
  Rows rows = QueryGL(sSql);
  return rows.empty() || rows[0].empty() ? Variant() : rows[0][0];
}

int64_t ImportFixture::CountGL(const std::string& sTable) const {
  return ScalarGL("SELECT COUNT(*) FROM " + sTable).ToLongLong();
}

std::string ImportFixture::Profile(const std::string& sKey) const {
  Rows rows = QueryGL("SELECT FValue FROM t_SystemProfile WHERE FCategory = 'GL' AND FKey = '" +
                      opvgl::QuoteSQL(sKey) + "'");
  if (rows.empty()) return "<missing>";
  return rows[0][0].IsNull() ? "<null>" : rows[0][0].ToString();
}

void ImportFixture::SetProfile(const std::string& sKey, const std::string& sValue) const {
  ExecGL("UPDATE t_SystemProfile SET FValue = '" + opvgl::QuoteSQL(sValue) +
         "' WHERE FCategory = 'GL' AND FKey = '" + opvgl::QuoteSQL(sKey) + "'");
}

std::shared_ptr<opvgl::ImportData> ImportFixture::NewImportData() const {
  return automation::CreateObject<opvgl::ImportData>(opvgl::kImportDataProgId);
}

bool ImportFixture::Import(const std::shared_ptr<opvgl::ImportData>& pImport,
                           int32_t iDataType) const {
  const std::string sDsn = Dsn();
  return complus::Host::Call(pImport, [&] { return pImport->Import(sDsn, iDataType); });
}

std::string ImportFixture::Snapshot() const {
  std::ostringstream out;
  Rows tables = QueryGL("SELECT name FROM sysobjects WHERE xtype = 'U' ORDER BY name");
  for (const Row& table : tables) {
    const std::string sTable = table[0].ToString();
    std::vector<std::string> lines;
    for (const Row& row : QueryGL("SELECT * FROM " + sTable)) {
      std::string sLine;
      for (const Variant& v : row) sLine += automation::DebugString(v) + "|";
      lines.push_back(sLine);
    }
    std::sort(lines.begin(), lines.end());
    out << "## " << sTable << "\n";
    for (const std::string& sLine : lines) out << sLine << "\n";
  }
  return out.str();
}

Variant Version(uint64_t lValue) {
  Variant::Bytes bytes(8);
  for (int i = 7; i >= 0; --i) {
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(lValue & 0xFF);
    lValue >>= 8;
  }
  return Variant(std::move(bytes));
}

ado::RecordsetPtr MakeRows(const std::vector<std::string>& fields, const Rows& rows) {
  ado::RecordsetPtr rs = ado::Recordset::Create();
  for (size_t i = 0; i < fields.size(); ++i) {
    ado::DataTypeEnum iType = ado::adVarChar;
    int32_t lSize = 255;
    for (const Row& row : rows) {
      const Variant& v = row.at(i);
      if (v.IsNull() || v.IsEmpty()) continue;
      lSize = 0;
      switch (v.Type()) {
        case automation::VarType::Integer: iType = ado::adSmallInt; break;
        case automation::VarType::Long: iType = ado::adInteger; break;
        case automation::VarType::LongLong: iType = ado::adBigInt; break;
        case automation::VarType::Single: iType = ado::adSingle; break;
        case automation::VarType::Double: iType = ado::adDouble; break;
        case automation::VarType::Currency: iType = ado::adCurrency; break;
        case automation::VarType::Date: iType = ado::adDate; break;
        case automation::VarType::Boolean: iType = ado::adBoolean; break;
        case automation::VarType::ByteArray:
          iType = ado::adVarBinary;
          lSize = 255;
          break;
        default:
          iType = ado::adVarChar;
          lSize = 255;
          break;
      }
      break;
    }
    rs->AppendField(fields[i], iType, lSize);
  }
  rs->Open();
  for (const Row& row : rows) {
    rs->AddNew();
    for (size_t i = 0; i < fields.size(); ++i) rs->SetValue(fields[i], row.at(i));
    rs->Update();
  }
  if (rs->RecordCount() > 0) rs->MoveFirst();
  return rs;
}

}  // namespace testsupport
