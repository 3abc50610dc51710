// Tracing of the SQLite statements the engine generates, for finding slow plans.
// GLIMPORT_TRACE_SQL=1 writes every statement the engine prepares to stderr, followed by its
// EXPLAIN QUERY PLAN; any other value but "0" names a file the trace is appended to. The
// setting is read once per process. Internal to the engine.
#pragma once

#include <sqlite3.h>

#include <string>

namespace engine {

// Writes `sql`, just prepared on `db`, and its query plan to the trace when tracing is on;
// does nothing otherwise. Never fails: a plan that cannot be had is left out.
void TraceSql(sqlite3* db, const std::string& sql);

}  // namespace engine
