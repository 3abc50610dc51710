// Small helpers that many tests share: the error number a call raises, a file's bytes, and the
// integrity check of a database file. Header only, so that every test program can use them
// whatever else it links.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/automation/error.h"

namespace testsupport {

// The number of the automation::Error that f raises, or 0 when it raises none. Other
// exceptions pass through.
template <typename F>
int32_t ErrorOf(F&& f) {
  try {
    f();
  } catch (const automation::Error& e) {
    return e.Number();
  }
  return 0;
}

// The whole content of a file; throws std::runtime_error when it cannot be read.
inline std::string ReadFile(const std::string& sPath) {
  std::ifstream in(sPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + sPath);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first line of SQLite's integrity check of the database file ("ok" when sound), read on a
// read-only connection of its own; a message starting with "cannot" when the file does not
// open or the check does not run.
inline std::string IntegrityCheck(const std::string& sPath) {
  sqlite3* db = nullptr;
  std::string sResult = "cannot open " + sPath;
  if (sqlite3_open_v2(sPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* check = nullptr;
    sResult = "cannot run the integrity check";
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
      sResult = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
    }
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
  return sResult;
}

}  // namespace testsupport
