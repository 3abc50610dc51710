#include "slt_script.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace slt {

namespace {

std::vector<std::string> Words(const std::string& sLine) {
  std::vector<std::string> words;
  std::istringstream in(sLine);
  for (std::string w; in >> w;) {
    if (w[0] == '#') break;  // a comment after the record's words
    words.push_back(w);
  }
  return words;
}

bool Blank(const std::string& sLine) {
  return sLine.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

bool Record::AppliesTo(const std::string& sEngine) const {
  if (std::find(skipIf.begin(), skipIf.end(), sEngine) != skipIf.end()) return false;
  return std::all_of(onlyIf.begin(), onlyIf.end(), [&](const std::string& e) { return e == sEngine; });
}

std::vector<Record> ParseScript(const std::string& sText) {
  std::vector<std::string> lines;
  std::istringstream in(sText);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::vector<Record> records;
  size_t i = 0;
  auto fail = [&](const std::string& what) {
    throw std::runtime_error("line " + std::to_string(i + 1) + ": " + what);
  };
  while (i < lines.size()) {
    if (Blank(lines[i]) || lines[i][0] == '#') {
      ++i;
      continue;
    }
    Record r;
    std::vector<std::string> words = Words(lines[i]);
    while (!words.empty() && (words[0] == "skipif" || words[0] == "onlyif")) {
      if (words.size() < 2) fail("condition without an engine");
      (words[0] == "skipif" ? r.skipIf : r.onlyIf).push_back(words[1]);
      if (++i >= lines.size()) fail("condition without a record");
      words = Words(lines[i]);
    }
    r.iLine = static_cast<int>(i + 1);
    if (words.empty()) fail("empty record");
    ++i;
    auto body = [&](bool stopAtDashes) {
      std::string sql;
      while (i < lines.size() && !Blank(lines[i]) && !(stopAtDashes && lines[i] == "----")) {
        if (!sql.empty()) sql += '\n';
        sql += lines[i++];
      }
      return sql;
    };
    if (words[0] == "statement") {
      if (words.size() < 2 || (words[1] != "ok" && words[1] != "error")) fail("statement ok or error");
      r.bExpectError = words[1] == "error";
      r.sSql = body(false);
    } else if (words[0] == "query") {
      r.kind = Record::Kind::Query;
      if (words.size() > 1) r.sTypes = words[1];
      if (words.size() > 2) r.sSort = words[2];
      if (words.size() > 3) r.sLabel = words[3];
      if (r.sSort != "nosort" && r.sSort != "rowsort" && r.sSort != "valuesort") fail("sort mode " + r.sSort);
      r.sSql = body(true);
      if (i < lines.size() && lines[i] == "----") {
        ++i;
        while (i < lines.size() && !Blank(lines[i])) r.expected.push_back(lines[i++]);
      }
    } else if (words[0] == "hash-threshold") {
      r.kind = Record::Kind::HashThreshold;
      if (words.size() < 2) fail("hash-threshold without a number");
      r.iThreshold = std::atoi(words[1].c_str());
    } else if (words[0] == "halt") {
      r.kind = Record::Kind::Halt;
    } else {
      fail("unknown record " + words[0]);
    }
    records.push_back(std::move(r));
  }
  return records;
}

std::string FormatCell(char type, const Cell& cell) {
  if (cell.bNull) return "NULL";
  char buffer[64];
  if (type == 'I') {
    long long v = cell.bNumber ? (cell.bInteger ? cell.iValue : static_cast<long long>(cell.dValue))
                               : std::strtoll(cell.sText.c_str(), nullptr, 10);
    std::snprintf(buffer, sizeof buffer, "%lld", v);
    return buffer;
  }
  if (type == 'R') {
    double v = cell.bNumber ? (cell.bInteger ? static_cast<double>(cell.iValue) : cell.dValue)
                            : std::strtod(cell.sText.c_str(), nullptr);
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
  }
  if (cell.sText.empty()) return "(empty)";
  std::string out = cell.sText;
  for (char& c : out) {
    if (c < ' ' || c > '~') c = '@';
  }
  return out;
}

std::vector<std::string> SortedValues(const std::vector<std::vector<std::string>>& rows,
                                      const std::string& sSort) {
  std::vector<std::vector<std::string>> ordered = rows;
  if (sSort == "rowsort") std::sort(ordered.begin(), ordered.end());
  std::vector<std::string> values;
  for (const auto& row : ordered) values.insert(values.end(), row.begin(), row.end());
  if (sSort == "valuesort") std::sort(values.begin(), values.end());
  return values;
}

std::string HashedValues(const std::vector<std::string>& values) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_md5(), nullptr);
  for (const std::string& v : values) {
    EVP_DigestUpdate(context, v.data(), v.size());
    EVP_DigestUpdate(context, "\n", 1);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(context, digest, &size);
  EVP_MD_CTX_free(context);
  std::string hex;
  char pair[3];
  for (unsigned int k = 0; k < size; ++k) {
    std::snprintf(pair, sizeof pair, "%02x", digest[k]);
    hex += pair;
  }
  return std::to_string(values.size()) + " values hashing to " + hex;
}

std::vector<std::string> StatedResult(const std::vector<std::string>& values, int threshold) {
  if (threshold > 0 && static_cast<int>(values.size()) > threshold) return {HashedValues(values)};
  return values;
}

}  // namespace slt
