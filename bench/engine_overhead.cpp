// engine_overhead: the cost of the embedded engine over raw SQLite, side by side.
//
//   (a) one parameterised INSERT executed N times: engine Session::Execute with a `?` batch
//       against sqlite3 with one prepared statement (bind, step, reset);
//   (b) N INSERTs whose texts differ only in their literals: engine (which lifts the literals
//       into parameters, so all N texts share one plan) against the same prepared statement.
//       The raw cost of preparing every text anew is printed beside it for comparison.
//
// Every side writes the same table to its own database file: the raw side declares it as the
// engine does for `kCreate` (varchar(40) keeps a length check, as a longer text must fail with
// 8152); the raw cost without that check is printed too. Both use the same journal
// settings (WAL, synchronous=NORMAL), and runs its N statements inside one transaction, so a
// commit per statement does not hide the engine's own cost. Times are the thread's CPU time
// (the journal is written without a sync: WAL with synchronous=NORMAL), the best of five runs,
// so that other work on a shared machine counts as little as it can. Usage: engine_overhead [N] [a|b] (default 100000; a or b
// runs only that engine side, for a profiler).
// Targets: (a) <= 1.5x and (b) <= 1.5x raw SQLite with a prepared statement.
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace {

// The CPU time of the calling thread.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

namespace fs = std::filesystem;

constexpr int kRuns = 5;
constexpr const char* kCreate = "CREATE TABLE t_Bench (FID int NOT NULL, FName varchar(40), FAmount float)";
// The table as the engine declares it in SQLite, and the same without the length check.
constexpr const char* kRawCreate =
    "CREATE TABLE t_Bench (FID int NOT NULL, FName varchar(40) COLLATE NOCASE CHECK(length(FName) <= 40), "
    "FAmount float)";
constexpr const char* kRawPlain = "CREATE TABLE t_Bench (FID int NOT NULL, FName varchar(40) COLLATE NOCASE, FAmount float)";
constexpr const char* kInsert = "INSERT INTO t_Bench (FID, FName, FAmount) VALUES (?, ?, ?)";

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

std::string Name(int i) { return "name " + std::to_string(i); }

std::string Literal(int i) {
  return "INSERT INTO t_Bench (FID, FName, FAmount) VALUES (" + std::to_string(i) + ", '" + Name(i) + "', " +
         std::to_string(i) + ".25)";
}

// Seconds of the fastest of kRuns runs; each run gets a fresh database file from `setup`,
// and only `body` is timed.
template <typename State>
double Best(const std::function<State(const fs::path&)>& setup, const std::function<void(State&)>& body,
            const std::function<void(State&)>& teardown, const fs::path& dir, const std::string& name) {
  double best = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    fs::path path = dir / (name + std::to_string(run));
    State state = setup(path);
    double start = CpuSeconds();
    body(state);
    best = std::min(best, CpuSeconds() - start);
    teardown(state);
  }
  return best;
}

sqlite3* OpenRaw(const fs::path& path, const char* create) {
  sqlite3* db = nullptr;
  std::string file = path.string() + ".sqlite";
  Check(sqlite3_open(file.c_str(), &db), db, "open");
  std::string sql = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") + create;
  Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, "create");
  return db;
}

// Raw SQLite: BEGIN, `each` N times, COMMIT.
double Raw(const fs::path& dir, const std::string& name, const std::function<void(sqlite3*, int)>& each, int n,
           const char* create = kRawCreate) {
  return Best<sqlite3*>(
      [create](const fs::path& path) { return OpenRaw(path, create); },
      [&](sqlite3*& db) {
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        for (int i = 0; i < n; ++i) each(db, i);
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
      },
      [](sqlite3*& db) { sqlite3_close(db); }, dir, name);
}

// The engine: a session on a new catalog, inside one transaction of its Database.
double Engine(const fs::path& dir, const std::string& name,
              const std::function<void(engine::Session&, int)>& each, int n) {
  using SessionPtr = std::unique_ptr<engine::Session>;
  return Best<SessionPtr>(
      [&](const fs::path& path) {
        engine::Target target{dir.string(), path.filename().string()};
        engine::CreateCatalog(target);
        SessionPtr session = engine::Session::Open(target);
        std::vector<engine::Param> none;
        session->Execute(kCreate, none);
        return session;
      },
      [&](SessionPtr& session) {
        session->GetDatabase().Begin();
        for (int i = 0; i < n; ++i) each(*session, i);
        session->GetDatabase().Commit();
      },
      [](SessionPtr& session) { session.reset(); }, dir, name);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string only = argc > 2 ? argv[2] : "";
  fs::path dir = fs::temp_directory_path() / ("engine_overhead." + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);

  sqlite3_stmt* stmt = nullptr;
  double rawPrepared = 0, rawEach = 0, enginePrepared = 0, engineEach = 0;
  std::vector<engine::Param> params(3);
  std::vector<engine::Param> none;
  // The texts of (b) are made before the clock runs.
  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) texts.push_back(Literal(i));
  // One prepared INSERT, bound and stepped N times.
  auto prepared = [&](sqlite3* db, int i) {
    if (i == 0) Check(sqlite3_prepare_v2(db, kInsert, -1, &stmt, nullptr), db, "prepare");
    std::string name = Name(i);
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_bind_text(stmt, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(stmt, 3, i + 0.25);
    Check(sqlite3_step(stmt), db, "step");
    sqlite3_reset(stmt);
    if (i == n - 1) {
      sqlite3_finalize(stmt);
      stmt = nullptr;
    }
  };
  double rawPlain = 0;
  if (only.empty()) {
    rawPrepared = Raw(dir, "raw_a", prepared, n);
    rawPlain = Raw(dir, "raw_plain", prepared, n, kRawPlain);
  }
  if (only.empty()) rawEach = Raw(
      dir, "raw_b",
      [&](sqlite3* db, int i) {
        const std::string& sql = texts[static_cast<size_t>(i)];
        sqlite3_stmt* each = nullptr;
        Check(sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &each, nullptr), db, "prepare");
        Check(sqlite3_step(each), db, "step");
        sqlite3_finalize(each);
      },
      n);

  if (only != "b") enginePrepared = Engine(
      dir, "engine_a",
      [&](engine::Session& session, int i) {
        params[0].value = engine::Variant(static_cast<int32_t>(i));
        params[1].value = engine::Variant(Name(i));
        params[2].value = engine::Variant(i + 0.25);
        session.Execute(kInsert, params);
      },
      n);
  if (only != "a") engineEach = Engine(
      dir, "engine_b",
      [&](engine::Session& session, int i) { session.Execute(texts[static_cast<size_t>(i)], none); }, n);
  fs::remove_all(dir);

  auto us = [n](double seconds) { return seconds * 1e6 / n; };
  std::printf("%d statements in one transaction, best of %d    engine   raw prepared   ratio  target\n", n, kRuns);
  std::printf("(a) one parameterised INSERT, N times     %8.2f us   %8.2f us   %5.2fx  <= 1.5x\n", us(enginePrepared),
              us(rawPrepared), enginePrepared / rawPrepared);
  std::printf("(b) INSERTs differing only in literals    %8.2f us   %8.2f us   %5.2fx  <= 1.5x\n", us(engineEach),
              us(rawPrepared), engineEach / rawPrepared);
  std::printf("    raw SQLite preparing each text anew   %8.2f us   (engine (b) is %.2fx of it)\n", us(rawEach),
              engineEach / rawEach);
  std::printf("    raw prepared without the length check %8.2f us   (engine (a) %.2fx, (b) %.2fx of it)\n",
              us(rawPlain), enginePrepared / rawPlain, engineEach / rawPlain);
  return 0;
}
