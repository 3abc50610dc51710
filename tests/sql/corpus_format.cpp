/*
 * Reads a corpus file line by line into Records: '#' lines gather into the comment of the next
 * record, and a "skip" line attaches its reason to the next record without making one of its own.
 * Each head line is followed by optional param lines, the text up to a blank or "----" line and,
 * after "----", result rows, "@" outputs and an "affected" count. Result rows go through
 * NormaliseRow, which the runner also applies to actual rows, so that both sides compare in one
 * form. Malformed input throws std::runtime_error with a message beginning "line N: ".
 */
#include "corpus_format.h"

#include <sstream>
#include <stdexcept>

namespace corpus {
namespace {

// Only blanks, tabs and CR are trimmed; a line made only of these gives "".
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

[[noreturn]] void Malformed(int iLine, const std::string& sWhy) {
  throw std::runtime_error("line " + std::to_string(iLine) + ": " + sWhy);
}

// The caller passes a line that begins with "param ", and substr(5) drops the word. An optional
// "@name" comes first, then the type up to a blank or '('. A single number sets both iSize and
// iPrecision; two numbers set precision and scale and leave iSize at 0, so "adNumeric(18,4)" gives
// precision 18 and scale 4. Whatever is left after an optional direction word is the value, kept
// as written, quotes included.
ParamSpec ParseParam(const std::string& sLine, int iLine) {
  // param <type>[(a[,b])] [in|out|inout] [value]
  ParamSpec p;
  std::string rest = Trim(sLine.substr(5));
  if (!rest.empty() && rest[0] == '@') {
    size_t blank = rest.find(' ');
    p.sName = rest.substr(0, blank);
    rest = blank == std::string::npos ? "" : Trim(rest.substr(blank));
  }
  size_t end = rest.find_first_of(" (");
  p.sType = rest.substr(0, end);
  rest = end == std::string::npos ? "" : rest.substr(end);
  if (!rest.empty() && rest[0] == '(') {
    size_t close = rest.find(')');
    if (close == std::string::npos) Malformed(iLine, "unclosed size in param");
    std::string inside = rest.substr(1, close - 1);
    size_t comma = inside.find(',');
    if (comma == std::string::npos) {
      p.iSize = std::stoi(inside);
      p.iPrecision = p.iSize;
    } else {
      p.iPrecision = std::stoi(inside.substr(0, comma));
      p.iScale = std::stoi(inside.substr(comma + 1));
    }
    rest = rest.substr(close + 1);
  }
  rest = Trim(rest);
  for (const char* direction : {"inout", "out", "in", "return"}) {
    std::string d = direction;
    // A direction is taken only as a whole word, so a value such as "inside" is not read as "in"
    // followed by "side".
    if (rest == d || rest.rfind(d + " ", 0) == 0) {
      p.sDirection = d;
      rest = Trim(rest.substr(d.size()));
      break;
    }
  }
  if (!rest.empty()) {
    p.bHasValue = true;
    p.sValue = rest;
  }
  return p;
}

}  // namespace

// Each single quote flips the quoted state, so a doubled '' inside a text flips it twice and
// leaves it unchanged; "'a | b' | NULL" keeps its quoted "|" and gives two cells, while "1|  x  "
// becomes "1 | x".
std::string NormaliseRow(const std::string& sLine) {
  // Split on '|' outside quotes.
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (char c : sLine) {
    if (c == '\'') quoted = !quoted;
    if (c == '|' && !quoted) {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells.push_back(Trim(cell));
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += " | ";
    out += cells[i];
  }
  return out;
}

std::vector<Record> ParseCorpus(const std::string& sText) {
  std::vector<std::string> lines;
  {
    std::istringstream in(sText);
    std::string line;
    while (std::getline(in, line)) {
      // Removing a trailing CR lets CRLF files parse the same as LF files.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  std::vector<Record> records;
  std::string comment;
  std::optional<std::string> skip;
  size_t i = 0;
  while (i < lines.size()) {
    std::string line = Trim(lines[i]);
    int lineNo = static_cast<int>(i) + 1;
    if (line.empty()) {
      ++i;
      continue;
    }
    if (line[0] == '#') {
      comment += Trim(line.substr(1)) + "\n";
      ++i;
      continue;
    }
    std::vector<std::string> words = Words(line);
    Record r;
    r.iLine = lineNo;
    r.sComment = comment;
    comment.clear();
    // words is not empty here, because the trimmed line is not empty and is not a comment.
    const std::string& head = words[0];
    if (head == "skip") {
      // The reason stays pending until the next record line of any kind, which then carries it;
      // the comment read before the skip line has already been cleared.
      skip = Trim(line.substr(4));
      ++i;
      continue;
    }
    r.sSkipReason = skip;
    skip.reset();
    if (head == "halt") {
      r.kind = Record::Kind::Halt;
      records.push_back(r);
      ++i;
      continue;
    }
    if (head == "connection" || head == "disconnect") {
      if (words.size() < 2) Malformed(lineNo, head + " needs a name");
      r.kind = head == "connection" ? Record::Kind::Connection : Record::Kind::Disconnect;
      r.sName = words[1];
      if (words.size() > 2) r.sCatalog = words[2];
      records.push_back(r);
      ++i;
      continue;
    }
    if (head == "statement") {
      r.kind = Record::Kind::Statement;
      if (words.size() < 2) Malformed(lineNo, "statement needs ok or error");
      if (words[1] == "ok") {
        for (size_t w = 2; w < words.size(); ++w) {
          if (words[w] == "proc") r.bProc = true;
        }
      } else if (words[1] == "error") {
        r.bExpectError = true;
        if (words.size() < 3) Malformed(lineNo, "statement error needs a number or param");
        if (words[2] == "param") {
          r.bParamError = true;
        } else {
          r.iNativeError = std::stoi(words[2]);
        }
        // The search for the error text starts after the word "error", so the number or "param" is
        // found there and not earlier in the line; for "statement error 208 Invalid object name"
        // the text is "Invalid object name". A leading word "proc" is taken as the flag and
        // removed.
        size_t at = line.find(words[2], line.find("error") + 5) + words[2].size();
        r.sErrorText = Trim(line.substr(at));
        if (r.sErrorText.rfind("proc", 0) == 0 &&
            (r.sErrorText.size() == 4 || r.sErrorText[4] == ' ')) {
          r.bProc = true;
          r.sErrorText = Trim(r.sErrorText.substr(4));
        }
      } else {
        Malformed(lineNo, "statement needs ok or error");
      }
    } else if (head == "query") {
      r.kind = Record::Kind::Query;
      for (size_t w = 1; w < words.size(); ++w) {
        if (words[w] == "rowsort") {
          r.bRowSort = true;
        } else if (words[w] == "proc") {
          r.bProc = true;
        } else {
          // Any other word is the types string, and when there are several, the last one wins.
          r.sTypes = words[w];
        }
      }
    } else {
      Malformed(lineNo, "unknown record '" + head + "'");
    }
    ++i;
    // Parameter lines, then the text up to "----" or a blank line.
    while (i < lines.size() && Trim(lines[i]).rfind("param ", 0) == 0) {
      r.params.push_back(ParseParam(Trim(lines[i]), static_cast<int>(i) + 1));
      ++i;
    }
    std::string sql;
    while (i < lines.size() && !Trim(lines[i]).empty() && Trim(lines[i]) != "----") {
      sql += lines[i] + "\n";
      ++i;
    }
    if (sql.empty()) Malformed(lineNo, "record without text");
    sql.pop_back();
    r.sSql = sql;
    if (i < lines.size() && Trim(lines[i]) == "----") {
      ++i;
      while (i < lines.size() && !Trim(lines[i]).empty()) {
        std::string result = Trim(lines[i]);
        // "@N value" is stored without the "@"; any line that is neither an output nor "affected
        // N" is an expected row.
        if (result[0] == '@') {
          size_t space = result.find(' ');
          if (space == std::string::npos) Malformed(static_cast<int>(i) + 1, "output without value");
          r.outputs.emplace_back(result.substr(1, space - 1), Trim(result.substr(space + 1)));
        } else if (result.rfind("affected ", 0) == 0) {
          r.affected = std::stoll(result.substr(9));
        } else {
          r.expectedRows.push_back(NormaliseRow(result));
        }
        ++i;
      }
    } else if (r.kind == Record::Kind::Query) {
      Malformed(lineNo, "query without ---- line");
    }
    records.push_back(std::move(r));
  }
  return records;
}

}  // namespace corpus
