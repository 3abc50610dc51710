// Recordset printing (see result_format.h).
#include "cli/result_format.h"

#include <vector>

#include "cli/commands.h"

namespace glimport {
namespace {

using automation::Variant;

std::string HexBytes(const Variant::Bytes& bytes) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string s = "0x";
  for (uint8_t b : bytes) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

std::string Text(const Variant& v) {
  if (v.IsNull()) return "NULL";
  if (const auto* bytes = v.Get<Variant::Bytes>()) return HexBytes(*bytes);
  return v.ToString();
}

std::string CsvField(const Variant& v) {
  if (v.IsNull()) return "";
  std::string s = Text(v);
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string quoted = "\"";
  for (char c : s) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string JsonValue(const Variant& v) {
  if (v.IsNull() || v.IsEmpty()) return "null";
  if (const bool* b = v.Get<bool>()) return *b ? "true" : "false";
  if (v.IsNumeric() && v.Get<automation::Date>() == nullptr) return v.ToString();
  return JsonString(Text(v));
}

// Display width in characters (code points), so that Chinese texts line up by count.
size_t Width(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

OutputFormat ParseOutputFormat(const std::string& sName) {
  if (sName == "table") return OutputFormat::Table;
  if (sName == "csv") return OutputFormat::Csv;
  if (sName == "json") return OutputFormat::Json;
  throw UsageError("unknown format '" + sName + "' (table, csv or json)");
}

void PrintRecordset(FILE* out, ado::Recordset& rs, OutputFormat format) {
  int32_t columns = rs.FieldCount();
  std::vector<std::string> names;
  for (int32_t i = 0; i < columns; ++i) names.push_back(rs.FieldAt(i).Name());
  if (rs.RecordCount() > 0) rs.MoveFirst();

  if (format == OutputFormat::Csv) {
    for (int32_t i = 0; i < columns; ++i) {
      std::fprintf(out, "%s%s", i ? "," : "", CsvField(Variant(names[i])).c_str());
    }
    std::fprintf(out, "\n");
    for (; !rs.Eof(); rs.MoveNext()) {
      for (int32_t i = 0; i < columns; ++i) {
        std::fprintf(out, "%s%s", i ? "," : "", CsvField(rs.Value(i)).c_str());
      }
      std::fprintf(out, "\n");
    }
    return;
  }

  if (format == OutputFormat::Json) {
    std::fprintf(out, "[");
    bool first = true;
    for (; !rs.Eof(); rs.MoveNext()) {
      std::fprintf(out, "%s\n  {", first ? "" : ",");
      first = false;
      for (int32_t i = 0; i < columns; ++i) {
        std::fprintf(out, "%s%s: %s", i ? ", " : "", JsonString(names[i]).c_str(),
                     JsonValue(rs.Value(i)).c_str());
      }
      std::fprintf(out, "}");
    }
    std::fprintf(out, "%s]\n", first ? "" : "\n");
    return;
  }

  std::vector<std::vector<std::string>> rows;
  std::vector<size_t> widths;
  for (const std::string& name : names) widths.push_back(Width(name));
  for (; !rs.Eof(); rs.MoveNext()) {
    std::vector<std::string> row;
    for (int32_t i = 0; i < columns; ++i) {
      row.push_back(Text(rs.Value(i)));
      widths[static_cast<size_t>(i)] = std::max(widths[static_cast<size_t>(i)], Width(row.back()));
    }
    rows.push_back(std::move(row));
  }
  auto printRow = [&](const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
      std::fprintf(out, "%s%s%s", i ? " | " : "", cells[i].c_str(),
                   std::string(widths[i] - Width(cells[i]), ' ').c_str());
    }
    std::fprintf(out, "\n");
  };
  printRow(names);
  for (size_t i = 0; i < widths.size(); ++i) {
    std::fprintf(out, "%s%s", i ? "-+-" : "", std::string(widths[i], '-').c_str());
  }
  std::fprintf(out, "\n");
  for (const auto& row : rows) printRow(row);
  std::fprintf(out, "(%zu row%s)\n", rows.size(), rows.size() == 1 ? "" : "s");
}

}  // namespace glimport
