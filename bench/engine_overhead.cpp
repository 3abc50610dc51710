// engine_overhead: the cost of the embedded engine over raw SQLite, side by side.
//
//   (a) one parameterised INSERT executed N times: engine Session::Execute with a `?` batch
//       against sqlite3 with one prepared statement (bind, step, reset);
//   (b) N INSERTs whose texts differ only in their literals: engine against sqlite3 preparing
//       each text anew (prepare, step, finalize).
//
// Both sides write the same table shape to their own database file, in autocommit mode, with
// the same journal settings (WAL, synchronous=NORMAL). Usage: engine_overhead [N] (default
// 100000). Targets: (a) <= 3x, (b) <= 2x.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

sqlite3* OpenRaw(const std::string& path) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db, "open");
  Check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                         "CREATE TABLE t_Bench (FID int NOT NULL, FName varchar(40) COLLATE NOCASE, FAmount float)",
                     nullptr, nullptr, nullptr),
        db, "create");
  return db;
}

std::string Literal(int i) {
  return "INSERT INTO t_Bench (FID, FName, FAmount) VALUES (" + std::to_string(i) + ", 'name " +
         std::to_string(i) + "', " + std::to_string(i) + ".25)";
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "engine_overhead";
  fs::remove_all(dir);
  fs::create_directories(dir);

  // ---- raw SQLite ----
  double rawPrepared, rawEach;
  {
    sqlite3* db = OpenRaw((dir / "raw_a.sqlite").string());
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO t_Bench (FID, FName, FAmount) VALUES (?, ?, ?)", -1, &stmt, nullptr), db,
          "prepare");
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
      std::string name = "name " + std::to_string(i);
      sqlite3_bind_int(stmt, 1, i);
      sqlite3_bind_text(stmt, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(stmt, 3, i + 0.25);
      Check(sqlite3_step(stmt), db, "step");
      sqlite3_reset(stmt);
    }
    rawPrepared = Seconds(start);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  {
    sqlite3* db = OpenRaw((dir / "raw_b.sqlite").string());
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
      std::string sql = Literal(i);
      sqlite3_stmt* stmt = nullptr;
      Check(sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr), db, "prepare");
      Check(sqlite3_step(stmt), db, "step");
      sqlite3_finalize(stmt);
    }
    rawEach = Seconds(start);
    sqlite3_close(db);
  }

  // ---- engine ----
  double enginePrepared, engineEach;
  {
    engine::Target target{dir.string(), "engine_a"};
    engine::CreateCatalog(target);
    auto session = engine::Session::Open(target);
    std::vector<engine::Param> none;
    session->Execute("CREATE TABLE t_Bench (FID int NOT NULL, FName varchar(40), FAmount float)", none);
    std::vector<engine::Param> params(3);
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
      params[0].value = engine::Variant(static_cast<int32_t>(i));
      params[1].value = engine::Variant("name " + std::to_string(i));
      params[2].value = engine::Variant(i + 0.25);
      session->Execute("INSERT INTO t_Bench (FID, FName, FAmount) VALUES (?, ?, ?)", params);
    }
    enginePrepared = Seconds(start);
  }
  {
    engine::Target target{dir.string(), "engine_b"};
    engine::CreateCatalog(target);
    auto session = engine::Session::Open(target);
    std::vector<engine::Param> none;
    session->Execute("CREATE TABLE t_Bench (FID int NOT NULL, FName varchar(40), FAmount float)", none);
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) session->Execute(Literal(i), none);
    engineEach = Seconds(start);
  }
  fs::remove_all(dir);

  auto us = [n](double seconds) { return seconds * 1e6 / n; };
  std::printf("%d statements each                        engine      raw SQLite   ratio  target\n", n);
  std::printf("(a) one parameterised INSERT, N times   %8.2f us  %8.2f us   %5.2fx  <= 3x\n", us(enginePrepared),
              us(rawPrepared), enginePrepared / rawPrepared);
  std::printf("(b) INSERTs differing only in literals  %8.2f us  %8.2f us   %5.2fx  <= 2x\n", us(engineEach),
              us(rawEach), engineEach / rawEach);
  return 0;
}
