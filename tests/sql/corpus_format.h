// The corpus file format and its parser.
//
// A corpus file is a sequence of records separated by blank lines. Lines starting with '#'
// are comments (each case starts with one that names the form it covers). Records:
//
//   statement ok [proc]                 runs the text; it must succeed
//   statement error <native> [text]     it must fail with this SQL Server error number (the
//                                       NativeError of the connection's first Errors item); the
//                                       description must contain [text] when given
//   statement error param [text]        it must fail in parameter conversion (kParameterInvalid)
//   query [TYPES] [rowsort] [proc]      runs the text and compares the rows after the "----"
//                                       line; TYPES has one letter per column:
//                                       I integer, R real/money/decimal, T text, D date,
//                                       B boolean, X binary, ? anything; NULL fits any letter
//   connection <name> [catalog]         makes <name> the current connection (opening it on the
//                                       file's server, on [catalog] or the file's catalog)
//   disconnect <name>                   closes the connection <name>; a later record on it
//                                       opens it anew
//   skip <reason>                       the next record is not run (and is reported)
//   halt                                stops the file here
//
// The text of a statement or query may begin with parameter lines
//   param [@name] <adType>[(size)|(precision,scale)] [in|out|inout|return] [value]
// bound, in order, to the batch's `?` markers (or, with `proc`, passed to the stored procedure
// named by the text). A value is NULL, a quoted text ('it''s'), a byte array (0x0A0B), or any
// other word, taken as text and converted by the ADO layer to the declared type.
//
// Result lines after "----": one row per line, cells separated by "|" with blanks around them
// ignored. NULL is NULL; texts that are empty, start or end with a blank, contain "|" or read
// NULL are written quoted ('' for the empty text); numbers print with a point and without
// trailing zeros (doubles with 15 significant digits); dates as YYYY-MM-DD[ HH:MM:SS]; bytes as
// 0x and upper-case hex; booleans True/False. Lines "@N value" check output parameter N
// (1-based), "@return value" the RETURN value, and "affected N" the records-affected count.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corpus {

struct ParamSpec {
  std::string sName;  // "@name" for named procedure parameters, else empty
  std::string sType;  // ADO type name, e.g. "adVarChar"
  int iSize = 0;
  int iPrecision = 0;
  int iScale = 0;
  std::string sDirection = "in";
  bool bHasValue = false;
  std::string sValue;  // as written
};

struct Record {
  enum class Kind { Statement, Query, Connection, Disconnect, Halt } kind = Kind::Statement;
  int iLine = 0;
  std::string sComment;  // the comment lines right before the record
  std::optional<std::string> sSkipReason;

  // Statement / query.
  bool bProc = false;
  bool bExpectError = false;
  bool bParamError = false;
  int iNativeError = 0;
  std::string sErrorText;
  std::string sTypes;
  bool bRowSort = false;
  std::vector<ParamSpec> params;
  std::string sSql;
  std::vector<std::string> expectedRows;                        // normalised
  std::vector<std::pair<std::string, std::string>> outputs;    // "@N"/"@return" -> value
  std::optional<long long> affected;

  // Connection / disconnect.
  std::string sName;
  std::string sCatalog;
};

// Parses a corpus file; a malformed record raises std::runtime_error naming the line.
std::vector<Record> ParseCorpus(const std::string& sText);

// A result line with its cells trimmed and joined by " | ".
std::string NormaliseRow(const std::string& sLine);

}  // namespace corpus
