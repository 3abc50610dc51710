// A new GL database for the ledger library's benchmarks: schema/gl.sql on a fresh catalog in a
// folder of its own under the temporary directory, removed again when the object goes.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
    cn_->Execute(schema.str());
  }
  ~Ledger() {
    if (cn_) cn_->Close();
    std::filesystem::remove_all(dir_);
  }
  Ledger(const Ledger&) = delete;
  Ledger& operator=(const Ledger&) = delete;

  // The property string of the ledger (user 16, Simplified Chinese).
  const std::string& Dsn() const { return dsn_; }
  // The SQLite file behind the ledger, for the raw baselines.
  std::string File() const { return (dir_ / "gl.sqlite").string(); }
  // An open connection to the ledger; closing it is the Ledger's.
  const ado::ConnectionPtr& Connection() const { return cn_; }

 private:
  std::filesystem::path dir_;
  std::string connect_;
  std::string dsn_;
  ado::ConnectionPtr cn_;
};

}  // namespace bench
