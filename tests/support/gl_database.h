// Test support: a new GL database of the engine in a temporary server directory, made the way
// `glimport init` makes one (schema/gl.sql and schema/gl-procedures.sql, then the administrator
// user 16 mapped to the account that runs the tests, member of the administrators group 1).
// Removed with the object.
// Header only; a test that includes it links the engine (sqlite3.h through test_helpers.h).
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "family/ledger_schema/ledger_schema.h"
#include "family/security/security_info.h"
#include "interfaces/ado.h"
#include "platform/automation/variant.h"
#include "platform/engine/engine.h"
#include "source_tree.h"
#include "test_helpers.h"

namespace testsupport {

class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("opvgl-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline std::string EngineConnectString(const std::string& server, const std::string& catalog) {
  return "Provider=SQLOLEDB.1;Data Source=" + server + ";Initial Catalog=" + catalog;
}

inline ado::ConnectionPtr OpenConnection(const std::string& connectString) {
  ado::ConnectionPtr connection = ado::Connection::Create();
  connection->CursorLocation = ado::adUseClient;
  connection->Open(connectString);
  return connection;
}

// An empty database (no tables) in a server directory.
inline void CreateEmptyDatabase(const std::string& server, const std::string& catalog) {
  engine::CreateCatalog(engine::Target{server, catalog});
}

// A new GL database `catalog` in the server directory `server`, made the way `glimport init`
// makes one: schema/gl.sql and schema/gl-procedures.sql, then the account that runs the tests as
// the ledger's administrator.
inline void CreateLedger(const std::string& server, const std::string& catalog) {
  CreateEmptyDatabase(server, catalog);
  ado::ConnectionPtr connection = OpenConnection(EngineConnectString(server, catalog));
  connection->CommandTimeout = 0;
  family::RunLedgerSchema(connection, ReadFile(SourcePath("schema/gl.sql")), SourcePath("schema"));
  family::AddLedgerAdministrator(connection, family::CurrentAccountLogin());
  connection->Close();
}

class GlDatabase {
 public:
  explicit GlDatabase(const std::string& catalog = "gl") : catalog_(catalog) {
    CreateLedger(server_, catalog_);
  }

  const std::string& Server() const { return server_; }
  const std::string& Catalog() const { return catalog_; }
  std::string ConnectString() const { return EngineConnectString(server_, catalog_); }
  // A property string for this ledger; `extra` is appended as further entries.
  std::string Dsn(const std::string& extra = "") const {
    return "ConnectString={" + ConnectString() + "};DBMS Name=Microsoft SQL Server;UserID=16;" +
           "LANGUAGE=CHS" + (extra.empty() ? "" : ";" + extra);
  }
  ado::ConnectionPtr Open() const { return OpenConnection(ConnectString()); }
  void Exec(const std::string& sql) const { Open()->Execute(sql); }
  // The first column of the first row (Empty when there is no row).
  automation::Variant Scalar(const std::string& sql) const {
    ado::RecordsetPtr rows = Open()->Execute(sql);
    if (rows->State() != ado::adStateOpen || rows->Eof()) return automation::Variant();
    return rows->Value(0);
  }
  // A second, empty database in the same server (e.g. an import source).
  void CreateSibling(const std::string& catalog) const { CreateEmptyDatabase(server_, catalog); }

 private:
  TempDir dir_;
  std::string server_ = dir_.Path();
  std::string catalog_;
};

}  // namespace testsupport
