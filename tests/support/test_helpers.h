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
#include <vector>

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

// Every table of a database file (the engine's private ones included) with all its rows in
// stored order, as text, read on a read-only connection of its own: two dumps are equal when the
// databases hold the same data, whatever the file's pages look like. "cannot ..." when the file
// does not open.
inline std::string DumpDatabase(const std::string& sPath) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(sPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + sPath;
  }
  std::ostringstream dump;
  auto each = [&](const std::string& sSql, auto&& fRow) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sSql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      dump << "cannot run " << sSql << "\n";
    }
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) fRow(stmt);
    sqlite3_finalize(stmt);
  };
  std::vector<std::string> tables;
  each("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", [&](sqlite3_stmt* t) {
    tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(t, 0)));
  });
  for (const std::string& sTable : tables) {
    dump << "table " << sTable << "\n";
    each("SELECT * FROM \"" + sTable + "\"", [&](sqlite3_stmt* row) {
      for (int i = 0; i < sqlite3_column_count(row); ++i) {
        dump << (i ? "|" : "");
        if (sqlite3_column_type(row, i) == SQLITE_BLOB) {  // row versions and other bytes in hex
          const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(row, i));
          static const char kHex[] = "0123456789ABCDEF";
          dump << "0x";
          for (int b = 0; b < sqlite3_column_bytes(row, i); ++b) {
            dump << kHex[bytes[b] >> 4] << kHex[bytes[b] & 15];
          }
          continue;
        }
        const unsigned char* text = sqlite3_column_text(row, i);
        dump << (text ? reinterpret_cast<const char*>(text) : "NULL");
      }
      dump << "\n";
    });
  }
  sqlite3_close(db);
  return dump.str();
}

}  // namespace testsupport
