// A GL database and a PSI source database in a temporary directory, for tests of the import.
//
// ImportFixture makes, in a new temporary directory (the engine "server"):
//   - the GL database "gl" from schema/gl.sql, with the account that runs the tests as its
//     administrator (t_User 16, member of group 1), like `glimport init`;
//   - the source database "psi" from schema/source.sql, empty;
//   - "ImportConnectString" pointing at "psi" (as SetConnect stores it).
// It registers the component and the family's stand-ins (resource loader, security service,
// export component) and removes the directory when it goes.
//
// Import() runs ImportData::Import through the COM+ host, the way a client calls it, so the
// run commits or rolls back as its votes decide. Snapshot() renders every user table of the GL
// database as text, to compare the whole ledger before and after a call.
//
// Link with opv_test_support (tests/CMakeLists.txt).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/import_data.h"
#include "interfaces/ado.h"
#include "platform/automation/variant.h"

namespace testsupport {

using Row = std::vector<automation::Variant>;
using Rows = std::vector<Row>;

class ImportFixture {
 public:
  ImportFixture();
  ~ImportFixture();
  ImportFixture(const ImportFixture&) = delete;
  ImportFixture& operator=(const ImportFixture&) = delete;

  const std::string& Server() const { return server_; }
  std::string GLConnectString() const;
  std::string SourceConnectString() const;
  // The property string of a call on the GL database.
  std::string Dsn(const std::string& sLanguage = "CHS") const;

  // Statements and queries on either database, each on a new connection (autocommit).
  void ExecGL(const std::string& sSql) const;
  void ExecSource(const std::string& sSql) const;
  Rows QueryGL(const std::string& sSql) const;
  Rows QuerySource(const std::string& sSql) const;
  // The first column of the first row (Empty when there is no row).
  automation::Variant ScalarGL(const std::string& sSql) const;
  int64_t CountGL(const std::string& sTable) const;

  // A profile value of category "GL" as text ("<null>" for Null, "<missing>" without a row).
  std::string Profile(const std::string& sKey) const;
  void SetProfile(const std::string& sKey, const std::string& sValue) const;

  // A new component, created by its ProgID.
  std::shared_ptr<opvgl::ImportData> NewImportData() const;
  // pImport->Import(Dsn(), iDataType) through the host.
  bool Import(const std::shared_ptr<opvgl::ImportData>& pImport, int32_t iDataType) const;
  bool Import(int32_t iDataType) const { return Import(NewImportData(), iDataType); }

  // Every user table of the GL database with all its rows, as text.
  std::string Snapshot() const;

 private:
  std::string server_;
};

// Eight bytes of a row version with the given value (big-endian).
automation::Variant Version(uint64_t lValue);

// The data of an in-memory recordset: field names, then rows. Field types follow the first
// non-null value of each column (FOperDate and byte arrays as adBinary).
ado::RecordsetPtr MakeRows(const std::vector<std::string>& fields, const Rows& rows);

}  // namespace testsupport
