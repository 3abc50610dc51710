#include "platform/engine/sql_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace engine {
namespace {

// The trace's stream, or null when tracing is off.
std::FILE* TraceStream() {
  static std::FILE* const stream = [] () -> std::FILE* {
    const char* setting = std::getenv("GLIMPORT_TRACE_SQL");
    if (setting == nullptr || *setting == '\0' || std::strcmp(setting, "0") == 0) return nullptr;
    if (std::strcmp(setting, "1") == 0) return stderr;
    return std::fopen(setting, "a");
  }();
  return stream;
}

// The plan as SQLite's shell draws it: one line per step, indented under its parent.
std::string QueryPlan(sqlite3* db, const std::string& sql) {
  std::string plan;
  sqlite3_stmt* stmt = nullptr;
  std::string explain = "EXPLAIN QUERY PLAN " + sql;
  if (sqlite3_prepare_v2(db, explain.c_str(), static_cast<int>(explain.size()), &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return plan;
  }
  std::map<int, int> depth;  // step id -> indentation
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    int id = sqlite3_column_int(stmt, 0);
    int parent = sqlite3_column_int(stmt, 1);
    auto found = depth.find(parent);
    int level = found == depth.end() ? 0 : found->second + 1;
    depth[id] = level;
    const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
    plan.append(static_cast<size_t>(2 * level + 2), ' ');
    plan += detail ? detail : "";
    plan += '\n';
  }
  sqlite3_finalize(stmt);
  return plan;
}

}  // namespace

void TraceSql(sqlite3* db, const std::string& sql) {
  std::FILE* stream = TraceStream();
  if (stream == nullptr) return;
  std::string text = "SQL: " + sql + "\n" + QueryPlan(db, sql);
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace engine
