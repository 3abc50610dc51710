// JSON output of the glimport commands that take --format json (import, status, has-connect).
//
// Every document is one JSON object printed on standard output, keys in the order the command
// adds them; the shapes are documented in README.md and are part of the command line's
// contract: keys are only ever added, never renamed or removed.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "cli/options.h"
#include "platform/automation/error.h"
#include "writers/run_failure.h"

namespace glimport {

using JsonValue = nlohmann::ordered_json;

// --format text (default) or json, for the commands whose output is a report, not rows.
enum class ReportFormat { Text, Json };
// Parses --format's value; UsageError for anything but "text" or "json".
ReportFormat ParseReportFormat(const std::string& sName);
// --format F: text or json.
OptionSpec ReportFormatOptionSpec();

// {"number": "0x80040E14", "source": ..., "description": ...}
JsonValue ErrorJson(const automation::Error& error);

// Where a failed import run was (the note kept beside its error), as an object:
// {"dataType", "failedIn", "row", "rowCount", "keys", "field", "column", "rowsAtFault", "during",
// "hint"}; see README.md for each key.
JsonValue RunFailureJson(const opvgl::RunFailure& failure);

// Prints the document, indented by two, and a newline.
void PrintJson(const JsonValue& document);

}  // namespace glimport
