// SQLite's messages reach users with SQL Server's numbers: each mapped message, and errors
// that only have a result code. No message comes as error 50000.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "platform/engine/errors.h"

namespace engine::testing {
namespace {

struct Mapped {
  int code;
  const char* message;
  int number;
  const char* text;  // a part of the message users see
};

const Mapped kMapped[] = {
    {SQLITE_ERROR, "near \"max\": syntax error", 102, "Incorrect syntax near 'max'."},
    {SQLITE_ERROR, "unrecognized token: \"'abc\"", 102, "Incorrect syntax near ''abc'."},
    {SQLITE_ERROR, "incomplete input", 102, "Incorrect syntax"},
    {SQLITE_ERROR, "no such function: foo", 195, "'foo' is not a recognized built-in function name."},
    {SQLITE_ERROR, "wrong number of arguments to function substr()", 174, "The substr function"},
    {SQLITE_ERROR, "ambiguous column name: a1.x", 209, "Ambiguous column name 'x'."},
    {SQLITE_ERROR, "misuse of aggregate function __dsum()", 147, "An aggregate may not appear in the WHERE clause"},
    {SQLITE_ERROR, "aggregate functions are not allowed in the GROUP BY clause", 144, "group by list"},
    {SQLITE_ERROR, "SELECTs to the left and right of UNION do not have the same number of result columns", 205,
     "equal number of expressions"},
    {SQLITE_ERROR, "sub-select returns 2 columns - expected 1", 116, "Only one expression"},
    {SQLITE_ERROR, "1st ORDER BY term out of range - should be between 1 and 1", 108, "ORDER BY position number"},
    {SQLITE_ERROR, "1st ORDER BY term does not match any column in the result set", 104, "ORDER BY items must appear"},
    {SQLITE_ERROR, "index t~i1 already exists", 1913, "name 'i1' already exists"},
    {SQLITE_ERROR, "no such index: main.t~nope", 3703, "Cannot drop the index 'nope'"},
    {SQLITE_ERROR, "no such view: main.v", 3701, "Cannot drop the view 'v'"},
    {SQLITE_ERROR, "view v already exists", 2714, "There is already an object named 'v'"},
    {SQLITE_ERROR, "table t already exists", 2714, "There is already an object named 't'"},
    {SQLITE_ERROR, "cannot modify v because it is a view", 4405, "View or function 'v' is not updatable"},
    {SQLITE_ERROR, "table t has 2 columns but 3 values were supplied", 213, "number of supplied values"},
    {SQLITE_ERROR, "3 values for 2 columns", 213, "number of supplied values"},
    {SQLITE_CONSTRAINT, "FOREIGN KEY constraint failed", 547, "FOREIGN KEY"},
    {SQLITE_CONSTRAINT, "CHECK constraint failed: positive", 547, "CHECK constraint \"positive\""},
    {SQLITE_CONSTRAINT, "CHECK constraint failed: __len", 8152, "String or binary data would be truncated."},
    {SQLITE_CONSTRAINT, "NOT NULL constraint failed: t.a", 515, "Cannot insert the value NULL into column 'a'"},
    {SQLITE_CONSTRAINT, "UNIQUE constraint failed: t.a", 2627, "Violation of PRIMARY KEY constraint"},
    {SQLITE_ERROR, "too many SQL variables", 8003, "too many parameters"},
    {SQLITE_ERROR, "too many columns in result set", 1702, "1024 columns"},
    {SQLITE_ERROR, "no tables specified", 263, "Must specify table to select from."},
    {SQLITE_ERROR, "ON clause references tables to its right", 4104, "could not be bound"},
    {SQLITE_ERROR, "no such collation sequence: Latin1", 448, "Invalid collation 'Latin1'."},
    {SQLITE_ERROR, "too many levels of trigger recursion", 217, "nesting level exceeded (limit 32)"},
    {SQLITE_MISMATCH, "datatype mismatch", 245, "Conversion failed"},
    {SQLITE_ERROR, "no such table: main.t_x", 208, "Invalid object name 't_x'."},
    {SQLITE_ERROR, "no such column: t.c", 207, "Invalid column name 'c'."},
    {SQLITE_ERROR, "parser stack overflow", 191, "nested too deeply"},
    {SQLITE_ERROR, "Expression tree is too large (maximum depth 1000)", 191, "nested too deeply"},
    {SQLITE_ERROR, "integer overflow", 8115, "Arithmetic overflow"},
    {SQLITE_BUSY, "database is locked", 1222, "Lock request time out period exceeded."},
    {SQLITE_ERROR, "#8134#Divide by zero error encountered.", 8134, "Divide by zero error encountered."},
    // Errors known by their result code only.
    {SQLITE_CONSTRAINT, "abort due to constraint violation", 547, "conflicted with a constraint"},
    {SQLITE_FULL, "database or disk is full", 1105, "Could not allocate space"},
    {SQLITE_NOMEM, "out of memory", 701, "insufficient system memory"},
    {SQLITE_READONLY, "attempt to write a readonly database", 3906, "read-only"},
    {SQLITE_IOERR, "disk I/O error", 823, "disk I/O error"},
    {SQLITE_CORRUPT, "database disk image is malformed", 824, "malformed"},
    {SQLITE_NOTADB, "file is not a database", 824, "not a database"},
    {SQLITE_TOOBIG, "string or blob too big", 7119, "2147483647 bytes"},
    {SQLITE_INTERRUPT, "interrupted", 3617, "cancelled"},
    {SQLITE_ERROR, "some message no mapping knows", 8624, "Internal Query Processor Error"},
};

TEST(SqliteErrorsTest, EveryMessageHasSqlServersNumber) {
  for (const Mapped& m : kMapped) {
    Error error = TranslateSqliteError(m.code, m.message);
    EXPECT_EQ(error.NativeError(), m.number) << m.message;
    EXPECT_NE(std::string(error.what()).find(m.text), std::string::npos) << m.message << " -> " << error.what();
    EXPECT_NE(error.NativeError(), 50000) << m.message;
  }
}

}  // namespace
}  // namespace engine::testing
