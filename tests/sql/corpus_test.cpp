// Runs every tests/sql/*.test corpus file through the ADO layer, each on a fresh catalog in a
// temporary server directory. One test per file; every failing record is reported with its
// line and the comment that names the form it covers, and the file goes on with the next record.
// Records marked `skip` are listed on standard output. See corpus_format.h for the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../support/source_tree.h"
#include "corpus_format.h"
#include "interfaces/ado.h"
#include "platform/ado/value_conversion.h"
#include "platform/engine/engine.h"

namespace {

namespace fs = std::filesystem;
using automation::Variant;
using automation::VarType;

// The corpus files: tests/sql, or the directory named by GLIMPORT_CORPUS_DIR (to try out cases).
fs::path CorpusDir() {
  // An unset or empty variable falls back to tests/sql.
  const char* dir = std::getenv("GLIMPORT_CORPUS_DIR");
  return dir != nullptr && *dir != '\0' ? fs::path(dir) : fs::path(testsupport::TestPath("sql"));
}

const fs::path kCorpusDir = CorpusDir();

// Each byte becomes two upper-case hex digits, high nibble first, so {0x0A, 0xFF} gives "0x0AFF".
std::string Hex(const Variant::Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "0x";
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string FormatDouble(double d) {
  char buffer[64];
  // "%.15g" keeps 15 significant digits and drops trailing zeros, so 2.5 prints as "2.5" and 0.1 +
  // 0.2 prints as "0.3".
  std::snprintf(buffer, sizeof buffer, "%.15g", d);
  return buffer;
}

// Writes an actual value in the notation of the expected result lines. A text is quoted when it
// could be misread: empty, with a blank at either end, equal to "NULL", containing "|" or starting
// with a quote; quotes inside it are doubled, so "'x" becomes "'''x'". Types without a case here
// use ToString.
std::string Render(const Variant& v) {
  switch (v.Type()) {
    case VarType::Empty: return "EMPTY";
    case VarType::Null: return "NULL";
    case VarType::Boolean: return v.ToBool() ? "True" : "False";
    case VarType::Single: return FormatDouble(static_cast<double>(v.ToSingle()));
    case VarType::Double: return FormatDouble(v.ToDouble());
    case VarType::ByteArray: return Hex(v.ToBytes());
    case VarType::String: {
      std::string s = v.ToString();
      bool quote = s.empty() || s.front() == ' ' || s.back() == ' ' || s == "NULL" ||
                   s.find('|') != std::string::npos || s.front() == '\'';
      if (!quote) return s;
      std::string out = "'";
      for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
      }
      return out + "'";
    }
    default: return v.ToString();
  }
}

bool FitsType(char letter, const Variant& v) {
  if (v.IsNull() || letter == '?') return true;
  switch (letter) {
    case 'I':
      return v.Type() == VarType::Integer || v.Type() == VarType::Long ||
             v.Type() == VarType::LongLong;
    case 'R':
      return v.Type() == VarType::Single || v.Type() == VarType::Double ||
             v.Type() == VarType::Currency;
    case 'T': return v.Type() == VarType::String;
    case 'D': return v.Type() == VarType::Date;
    case 'B': return v.Type() == VarType::Boolean;
    case 'X': return v.Type() == VarType::ByteArray;
    default: return false;
  }
}

ado::DataTypeEnum TypeByName(const std::string& sName) {
  static const std::map<std::string, ado::DataTypeEnum> types = {
      {"adSmallInt", ado::adSmallInt}, {"adInteger", ado::adInteger},
      {"adSingle", ado::adSingle},     {"adDouble", ado::adDouble},
      {"adCurrency", ado::adCurrency}, {"adDate", ado::adDate},
      {"adBSTR", ado::adBSTR},         {"adBoolean", ado::adBoolean},
      {"adVariant", ado::adVariant},   {"adDecimal", ado::adDecimal},
      {"adTinyInt", ado::adTinyInt},   {"adBigInt", ado::adBigInt},
      {"adBinary", ado::adBinary},     {"adChar", ado::adChar},
      {"adWChar", ado::adWChar},       {"adNumeric", ado::adNumeric},
      {"adDBTimeStamp", ado::adDBTimeStamp}, {"adVarChar", ado::adVarChar},
      {"adLongVarChar", ado::adLongVarChar}, {"adVarWChar", ado::adVarWChar},
      {"adLongVarWChar", ado::adLongVarWChar}, {"adVarBinary", ado::adVarBinary},
  };
  auto it = types.find(sName);
  // The exception is caught in Run and fails only this record.
  if (it == types.end()) throw std::runtime_error("unknown ADO type " + sName);
  return it->second;
}

// Turns the value written on a param line into a Variant: a missing value or NULL binds Null, and
// a quoted text loses its quotes and undoubles '', so 'it''s' becomes it's.
Variant ParamValue(const corpus::ParamSpec& p) {
  if (!p.bHasValue || p.sValue == "NULL") return Variant::Null();
  const std::string& s = p.sValue;
  if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'') {
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      out += s[i];
      if (s[i] == '\'' && s[i + 1] == '\'') ++i;
    }
    return Variant(out);
  }
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    Variant::Bytes bytes;
    // Two hex digits make one byte: "0x0A0B" gives {0x0A, 0x0B}.
    for (size_t i = 2; i + 1 < s.size(); i += 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    }
    return Variant(bytes);
  }
  // Any other word is bound as text, and the ADO layer converts it to the declared type.
  return Variant(s);
}

// Any other word, "in" included, is an input parameter.
ado::ParameterDirectionEnum DirectionByName(const std::string& s) {
  if (s == "out") return ado::adParamOutput;
  if (s == "inout") return ado::adParamInputOutput;
  if (s == "return") return ado::adParamReturnValue;
  return ado::adParamInput;
}

// Runs one file's records in order, on connections kept open by name across records, starting on
// "main"; the destructor closes every connection that is still open.
class CorpusRun {
 public:
  CorpusRun(std::string sFile, fs::path server) : file_(std::move(sFile)), server_(std::move(server)) {}
  ~CorpusRun() {
    for (auto& [name, connection] : connections_) {
      if (connection->State() == ado::adStateOpen) connection->Close();
    }
  }

  void Run(const std::vector<corpus::Record>& records) {
    current_ = "main";
    // GLIMPORT_CORPUS_RUN_SKIPPED=1 runs the skipped records too, to see which pass by now.
    const char* runSkipped = std::getenv("GLIMPORT_CORPUS_RUN_SKIPPED");
    // Only the exact value "1" makes skipped records run.
    const bool honourSkips = runSkipped == nullptr || std::string(runSkipped) != "1";
    for (const corpus::Record& r : records) {
      // Skips are tested before halt, so a skipped halt is listed and the file goes on.
      if (r.sSkipReason && honourSkips) {
        skipped_.push_back(Where(r) + " skipped: " + *r.sSkipReason);
        continue;
      }
      if (r.kind == corpus::Record::Kind::Halt) break;
      // Any exception from a record fails that record only, and the loop continues with the next
      // one.
      try {
        RunRecord(r);
      } catch (const std::exception& e) {
        ADD_FAILURE() << Where(r) << " " << e.what() << Context(r);
      }
    }
    for (const std::string& s : skipped_) std::cout << "[ SKIP ] " << s << "\n";
  }

 private:
  std::string Where(const corpus::Record& r) const {
    return file_ + ":" + std::to_string(r.iLine) + ":";
  }
  static std::string Context(const corpus::Record& r) {
    std::string out;
    if (!r.sComment.empty()) out += "\n  case: " + r.sComment;
    if (!r.sSql.empty()) out += "\n  sql: " + r.sSql;
    return out;
  }

  // The open connection of a name, opened (on the catalog its `connection` record named) when
  // it is not open yet. A connection that cannot open fails every record run on it.
  ado::ConnectionPtr Connection(const std::string& sName) {
    auto it = connections_.find(sName);
    // A connection is reused while it is open; otherwise one is opened on the catalog remembered
    // for the name, or on "corpus".
    if (it != connections_.end() && it->second->State() == ado::adStateOpen) return it->second;
    auto catalog = catalogs_.find(sName);
    auto connection = ado::Connection::Create();
    connection->Open("Provider=SQLOLEDB.1;Data Source=" + server_.string() + ";Initial Catalog=" +
                     (catalog == catalogs_.end() || catalog->second.empty() ? "corpus"
                                                                            : catalog->second));
    connection->CursorLocation = ado::adUseClient;
    connection->CommandTimeout = 0;
    // The connection is stored only after Open succeeds, so a failed Open stores nothing and the
    // next record on that name tries again.
    connections_[sName] = connection;
    return connection;
  }

  void RunRecord(const corpus::Record& r) {
    using Kind = corpus::Record::Kind;
    if (r.kind == Kind::Connection) {
      current_ = r.sName;
      // The catalog is remembered by name, so reopening the name after a disconnect uses it again.
      if (!r.sCatalog.empty()) catalogs_[r.sName] = r.sCatalog;
      Connection(r.sName);
      return;
    }
    if (r.kind == Kind::Disconnect) {
      auto it = connections_.find(r.sName);
      // A disconnect leaves current_ unchanged, so a later record on that name opens a new
      // connection.
      if (it == connections_.end()) throw std::runtime_error("no connection " + r.sName);
      it->second->Close();
      connections_.erase(it);
      return;
    }

    ado::ConnectionPtr connection = Connection(current_);
    auto command = ado::Command::Create();
    command->SetActiveConnection(connection);
    command->CommandType = r.bProc ? ado::adCmdStoredProc : ado::adCmdText;
    command->CommandText = r.sSql;
    command->CommandTimeout = 0;
    // Parameters are appended in the order of their lines, which is the order of the "?" markers
    // or of the procedure's arguments.
    for (const corpus::ParamSpec& p : r.params) {
      auto parameter = ado::Command::CreateParameter(p.sName, TypeByName(p.sType),
                                                     DirectionByName(p.sDirection), p.iSize,
                                                     ParamValue(p));
      parameter->Precision = static_cast<uint8_t>(p.iPrecision);
      parameter->NumericScale = static_cast<uint8_t>(p.iScale);
      command->Append(parameter);
    }

    ado::RecordsetPtr rs;
    // Stays -1 unless Execute reports a count.
    int32_t affected = -1;
    try {
      rs = command->Execute(&affected);
    } catch (const automation::Error& e) {
      // An error the record did not expect is reported with the native number of the connection's
      // first error item.
      if (!r.bExpectError) {
        ADD_FAILURE() << Where(r) << " unexpected error " << automation::FormatErrorNumber(e.Number())
                      << " (native " << NativeOf(*connection) << "): " << e.Description()
                      << Context(r);
        return;
      }
      CheckError(r, e, *connection);
      return;
    }
    if (r.bExpectError) {
      ADD_FAILURE() << Where(r) << " expected error "
                    << (r.bParamError ? std::string("param") : std::to_string(r.iNativeError))
                    << " but the statement succeeded" << Context(r);
      return;
    }
    // The count is checked only when the record has an "affected" line.
    if (r.affected && *r.affected != affected) {
      ADD_FAILURE() << Where(r) << " affected " << affected << ", expected " << *r.affected
                    << Context(r);
    }
    CheckOutputs(r, *command);
    if (r.kind == Kind::Query) CheckRows(r, rs);
  }

  static int32_t NativeOf(ado::Connection& connection) {
    // Gives 0 when the connection holds no error items.
    return connection.Errors().empty() ? 0 : connection.Errors().front().NativeError;
  }

  // A param record needs kParameterInvalid; any other error record needs kErrorsInCommand with the
  // matching native number. The text is checked, as a substring of the description, only after the
  // number matched.
  void CheckError(const corpus::Record& r, const automation::Error& e, ado::Connection& connection) {
    if (r.bParamError) {
      if (e.Number() != ado::kParameterInvalid) {
        ADD_FAILURE() << Where(r) << " expected a parameter error, got "
                      << automation::FormatErrorNumber(e.Number()) << ": " << e.Description()
                      << Context(r);
        return;
      }
    } else {
      int32_t native = NativeOf(connection);
      if (e.Number() != ado::kErrorsInCommand || native != r.iNativeError) {
        ADD_FAILURE() << Where(r) << " expected native error " << r.iNativeError << ", got "
                      << automation::FormatErrorNumber(e.Number()) << " native " << native << ": "
                      << e.Description() << Context(r);
        return;
      }
    }
    if (!r.sErrorText.empty() && e.Description().find(r.sErrorText) == std::string::npos) {
      ADD_FAILURE() << Where(r) << " error text \"" << e.Description() << "\" lacks \""
                    << r.sErrorText << "\"" << Context(r);
    }
  }

  void CheckOutputs(const corpus::Record& r, ado::Command& command) {
    for (const auto& [key, expected] : r.outputs) {
      std::string actual;
      if (key == "return") {
        // The loop keeps the last return-value parameter; with none, actual stays "" and fails any
        // written value.
        for (const auto& p : command.Parameters()) {
          if (p->Direction == ado::adParamReturnValue) actual = Render(p->Value);
        }
      } else {
        // "@1" is the first appended parameter of any direction, at index 0.
        actual = Render(command.ParameterAt(std::stoi(key) - 1)->Value);
      }
      if (actual != expected) {
        ADD_FAILURE() << Where(r) << " output @" << key << " is " << actual << ", expected "
                      << expected << Context(r);
      }
    }
  }

  // A query must yield an open recordset. Each value is rendered and type-checked, keeping only
  // the first type problem, and each row is normalised like the expected lines; with rowsort, both
  // sides are sorted before comparing.
  void CheckRows(const corpus::Record& r, const ado::RecordsetPtr& rs) {
    std::vector<std::string> rows;
    std::string typeError;
    if (rs && rs->State() == ado::adStateOpen) {
      int32_t n = rs->FieldCount();
      // A column count that differs from the number of type letters is reported even when the rows
      // match.
      if (!r.sTypes.empty() && static_cast<int32_t>(r.sTypes.size()) != n) {
        typeError = "has " + std::to_string(n) + " columns, types name " +
                    std::to_string(r.sTypes.size());
      }
      for (; !rs->Eof(); rs->MoveNext()) {
        std::string row;
        for (int32_t c = 0; c < n; ++c) {
          const Variant& v = rs->Value(c);
          if (c > 0) row += " | ";
          row += Render(v);
          if (typeError.empty() && c < static_cast<int32_t>(r.sTypes.size()) &&
              !FitsType(r.sTypes[static_cast<size_t>(c)], v)) {
            typeError = "column " + std::to_string(c + 1) + " (" + rs->FieldAt(c).Name() +
                        ") holds " + automation::DebugString(v) + ", expected type " +
                        r.sTypes[static_cast<size_t>(c)];
          }
        }
        rows.push_back(corpus::NormaliseRow(row));
      }
    } else {
      ADD_FAILURE() << Where(r) << " the query returned no result set" << Context(r);
      return;
    }
    std::vector<std::string> expected = r.expectedRows;
    if (r.bRowSort) {
      std::sort(rows.begin(), rows.end());
      std::sort(expected.begin(), expected.end());
    }
    if (rows != expected) {
      std::ostringstream out;
      out << Where(r) << " rows differ\n  expected:\n";
      for (const auto& row : expected) out << "    " << row << "\n";
      out << "  actual:\n";
      for (const auto& row : rows) out << "    " << row << "\n";
      ADD_FAILURE() << out.str() << Context(r);
    }
    // A type problem is reported separately, after any difference in the rows.
    if (!typeError.empty()) ADD_FAILURE() << Where(r) << " " << typeError << Context(r);
  }

  std::string file_;
  fs::path server_;
  std::string current_;
  std::map<std::string, ado::ConnectionPtr> connections_;
  std::map<std::string, std::string> catalogs_;  // connection name -> catalog, when not "corpus"
  std::vector<std::string> skipped_;
};

// Only "*.test" files are listed, sorted by name so the tests keep a fixed order.
std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(kCorpusDir)) {
    if (entry.path().extension() == ".test") files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, Runs) {
  const std::string file = GetParam();
  std::ifstream in(kCorpusDir / file);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<corpus::Record> records;
  try {
    records = corpus::ParseCorpus(text.str());
  } catch (const std::exception& e) {
    // A file that does not parse fails as a whole, and FAIL returns before a server directory is
    // made.
    FAIL() << file << ": " << e.what();
  }

  // mkdtemp replaces the XXXXXX in this buffer, which then holds the path of the new directory.
  char pattern[] = "/tmp/glimport-corpus-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path server = pattern;
  // Each file gets a fresh "corpus" catalog in its own directory, so no file sees another file's
  // data.
  engine::CreateCatalog(engine::Target{server.string(), "corpus"});
  {
    CorpusRun run(file, server);
    run.Run(records);
  }
  fs::remove_all(server);
}

// Drops the 5-character ".test" and replaces each character that is not a letter or digit with
// '_', so "date-math.test" becomes "date_math".
std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(0, info.param.size() - 5);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(CorpusFiles()), TestName);

}  // namespace
