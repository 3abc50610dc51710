// Scripts of the sqllogictest conformance suite: their records, and the suite's rules for
// writing and comparing query results.
//
// A script is a sequence of records separated by blank lines; '#' lines are comments.
//   statement ok | statement error      one statement; it must succeed / fail
//   query <types> <sort> [label]        a query, a "----" line, then the expected values, one
//                                       per line, or "N values hashing to <md5>"
//   hash-threshold N                    results of more than N values are compared by MD5
//   halt                                ends the script
// `skipif <engine>` / `onlyif <engine>` lines before a record limit it to some engines.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace slt {

struct Record {
  enum class Kind { Statement, Query, HashThreshold, Halt } kind = Kind::Statement;
  int iLine = 0;
  std::vector<std::string> skipIf;  // engines named by skipif lines
  std::vector<std::string> onlyIf;  // engines named by onlyif lines
  bool bExpectError = false;        // statement error
  std::string sTypes;               // query: one letter per column (I, R, T)
  std::string sSort = "nosort";     // query: nosort, rowsort or valuesort
  std::string sLabel;               // query: results of one label must agree
  std::string sSql;
  std::vector<std::string> expected;  // query: the lines after "----"
  int iThreshold = 0;                 // hash-threshold

  // Whether the record applies to the engine of this name.
  bool AppliesTo(const std::string& sEngine) const;
};

// Parses a script; a malformed record raises std::runtime_error naming the line.
std::vector<Record> ParseScript(const std::string& sText);

// One value as the suite writes it, from what the engine returned. `type` is the column's
// letter: I an integer ("%lld", texts and reals taken as integers), R a real with three decimals,
// T a text (empty as "(empty)", characters outside printable ASCII as '@'). NULL is "NULL".
struct Cell {
  bool bNull = false;
  bool bNumber = false;  // the engine gave a number (its text is in sText too)
  double dValue = 0;
  long long iValue = 0;
  bool bInteger = false;  // the number is an integer
  std::string sText;
};
std::string FormatCell(char type, const Cell& cell);

// The values of a result in the order the sort mode asks for: nosort as the rows came, rowsort
// rows ordered by their values, valuesort every value on its own.
std::vector<std::string> SortedValues(const std::vector<std::vector<std::string>>& rows,
                                      const std::string& sSort);

// "N values hashing to <md5>": the MD5 of the values, each followed by a newline.
std::string HashedValues(const std::vector<std::string>& values);

// The result as the script states it: the values, or their hash line when there are more than
// `threshold` of them (and threshold is not 0).
std::vector<std::string> StatedResult(const std::vector<std::string>& values, int threshold);

}  // namespace slt
