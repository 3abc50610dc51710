// JSON output of the glimport commands (see json_output.h).
#include "cli/json_output.h"

#include <cstdio>

#include "cli/commands.h"

namespace glimport {

ReportFormat ParseReportFormat(const std::string& sName) {
  if (sName == "text") return ReportFormat::Text;
  if (sName == "json") return ReportFormat::Json;
  throw UsageError("unknown format '" + sName + "' (text or json)");
}

OptionSpec ReportFormatOptionSpec() {
  return {"format", true, "", "F", "text (default) or json (for scripts; see README.md)",
          {"text", "json"}};
}

JsonValue ErrorJson(const automation::Error& error) {
  char number[16];
  std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(error.Number()));
  return JsonValue{{"number", number}, {"source", error.Source()}, {"description", error.Description()}};
}

void PrintJson(const JsonValue& document) {
  const std::string text = document.dump(2);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace glimport
