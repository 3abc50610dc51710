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

namespace {

// A source value: null for Null and Empty, numbers and Booleans as such, and every other value
// (texts, amounts, dates) as its text, so that amounts stay exact.
JsonValue ValueJson(const automation::Variant& vValue) {
  using automation::VarType;
  switch (vValue.Type()) {
    case VarType::Empty:
    case VarType::Null:
      return nullptr;
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
      return vValue.ToLongLong();
    case VarType::Boolean:
      return vValue.ToLongLong() != 0;
    case VarType::String:
      return *vValue.Get<std::string>();
    default:
      try {
        return vValue.ToString();
      } catch (const automation::Error&) {
        return opvgl::ShowValue(vValue);
      }
  }
}

// The text, or null when it is empty.
JsonValue TextOrNull(const std::string& sText) {
  return sText.empty() ? JsonValue(nullptr) : JsonValue(sText);
}

}  // namespace

JsonValue RunFailureJson(const opvgl::RunFailure& f) {
  JsonValue keys = JsonValue::object();
  for (const auto& [sName, vValue] : f.Keys) keys[sName] = ValueJson(vValue);
  JsonValue field = nullptr;
  if (f.Field) {
    field = {{"name", TextOrNull(f.Field->Name)}, {"value", ValueJson(f.Field->Value)},
             {"as", TextOrNull(f.Field->Where)}};
  }
  return JsonValue{{"dataType", f.DataType},
                   {"failedIn", TextOrNull(f.Step)},
                   {"row", f.Row > 0 ? JsonValue(f.Row) : JsonValue(nullptr)},
                   {"rowCount", f.RowCount},
                   {"keys", keys},
                   {"field", field},
                   {"column", TextOrNull(f.Column)},
                   {"rowsAtFault", f.Offenders},
                   {"during", f.During},
                   {"hint", TextOrNull(f.Hint)}};
}

void PrintJson(const JsonValue& document) {
  const std::string text = document.dump(2);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace glimport
