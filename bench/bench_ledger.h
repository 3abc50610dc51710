// A new GL database for the ledger library's benchmarks: schema/gl.sql and
// schema/gl-procedures.sql on a fresh catalog in a folder of its own under the temporary
// directory, removed again when the object goes.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "family/ledger_schema/ledger_schema.h"
#include "interfaces/ado.h"
#include "platform/engine/engine.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class Ledger {
 public:
  explicit Ledger(const std::string& sFolder)
      : dir_(std::filesystem::temp_directory_path() / sFolder) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    engine::CreateCatalog(engine::Target{dir_.string(), "gl"});
    connect_ = "Provider=SQLOLEDB.1;Data Source=" + dir_.string() + ";Initial Catalog=gl";
    dsn_ = "ConnectString={" + connect_ + "};DBMS Name=Microsoft SQL Server;UserID=16;LANGUAGE=CHS";
    cn_ = ado::Connection::Create();
    cn_->CursorLocation = ado::adUseClient;
    cn_->CommandTimeout = 0;
    cn_->Open(connect_);
    std::ifstream in(std::string(GLIMPORT_SOURCE_DIR) + "/schema/gl.sql", std::ios::binary);
    std::ostringstream schema;
    schema << in.rdbuf();
    family::RunLedgerSchema(cn_, schema.str(), std::string(GLIMPORT_SOURCE_DIR) + "/schema");
  }
  ~Ledger() {
    if (cn_) cn_->Close();
    std::filesystem::remove_all(dir_);
  }
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  // The property string of the ledger (user 16, Simplified Chinese).
  const std::string& Dsn() const { return dsn_; }
  // The raw baseline: on a connection of its own to the SQLite file behind the ledger, runs
  // sSetup untimed, then sQuery, whose first column of its first row is a count. Returns that
  // count (-1 on an error, which is printed) and the query's time in dSeconds.
  long RawCount(const std::string& sSetup, const std::string& sQuery, double& dSeconds) const {
    sqlite3* db = nullptr;
    sqlite3_open((dir_ / "gl.sqlite").string().c_str(), &db);
    if (!sSetup.empty()) sqlite3_exec(db, sSetup.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const Clock::time_point start = Clock::now();
    long lCount = -1;
    if (sqlite3_prepare_v2(db, sQuery.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      lCount = static_cast<long>(sqlite3_column_int64(stmt, 0));
    } else {
      std::fprintf(stderr, "baseline: %s\n", sqlite3_errmsg(db));
    }
    dSeconds = SecondsSince(start);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return lCount;
  }
  // An open connection to the ledger; closing it is the Ledger's.
  const ado::ConnectionPtr& Connection() const { return cn_; }

 private:
  std::filesystem::path dir_;
  std::string connect_;
  std::string dsn_;
  ado::ConnectionPtr cn_;
};

}  // namespace bench
