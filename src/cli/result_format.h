// Printing of recordsets for glimport: as an aligned text table, CSV (RFC 4180, header row
// first) or JSON (an array of objects per result set, one per line of output).
//
// Values: Null prints as "NULL" in tables, as an empty field in CSV and as null in JSON; byte
// arrays print as 0x and upper-case hex digits; numbers and dates as their automation text.
#pragma once

#include <cstdio>
#include <string>

#include "interfaces/ado.h"

namespace glimport {

enum class OutputFormat { Table, Csv, Json };

// Parses "table", "csv" or "json"; UsageError for anything else.
OutputFormat ParseOutputFormat(const std::string& sName);

// Prints the rows of an open recordset from its first row, leaving it at its end.
void PrintRecordset(FILE* out, ado::Recordset& rs, OutputFormat format);

}  // namespace glimport
