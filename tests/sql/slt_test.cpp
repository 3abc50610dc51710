// Runs the scripts of the sqllogictest conformance suite (the shared sample beside the project,
// or the directory named by GLIMPORT_SLT_DIR) through the ADO layer under the engine name
// "mssql", each script on a fresh catalog. One test per script: every record that does not pass
// is printed with its statement, what the script expects and what came; the test prints the
// pass rate and fails when fewer records pass than the floor of kFloors below, the level the
// engine has reached (raise a floor when the engine passes more).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "interfaces/ado.h"
#include "platform/engine/engine.h"
#include "../support/source_tree.h"
#include "slt_script.h"

namespace {

namespace fs = std::filesystem;
using automation::Variant;
using automation::VarType;

constexpr const char* kEngineName = "mssql";

// Records of each script that pass today, at the least.
const std::map<std::string, int> kFloors = {
    {"evidence/in1.test", 0},
    {"evidence/in2.test", 45},
    {"evidence/slt_lang_aggfunc.test", 5},
    {"evidence/slt_lang_createtrigger.test", 5},
    {"evidence/slt_lang_createview.test", 15},
    {"evidence/slt_lang_dropindex.test", 5},
    {"evidence/slt_lang_droptable.test", 10},
    {"evidence/slt_lang_droptrigger.test", 5},
    {"evidence/slt_lang_dropview.test", 13},
    {"evidence/slt_lang_reindex.test", 5},
    {"evidence/slt_lang_replace.test", 0},
    {"evidence/slt_lang_update.test", 23},
    {"index/between/10/slt_good_5.test", 10031},
    {"index/commute/10/slt_good_4.test", 10030},
    {"index/delete/10/slt_good_4.test", 10599},
    {"index/orderby/10/slt_good_4.test", 10052},
    {"index/orderby_nosort/10/slt_good_4.test", 10053},
    {"index/random/10/slt_good_4.test", 10028},
    {"index/view/10/slt_good_4.test", 7536},
    {"select1.test", 1031},
    {"select2.test", 1031},
    {"select3.test", 3351},
    {"select4.test", 3857},
    {"select5.test", 1436},
};

// The suite's scripts: GLIMPORT_SLT_DIR, or shared/slt in a folder above the source tree (the
// project's checkout, or a worktree of it, sits beside the shared folder).
fs::path ScriptDir() {
  const char* dir = std::getenv("GLIMPORT_SLT_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  for (fs::path p = fs::path(testsupport::SourcePath("")); !p.empty(); p = p.parent_path()) {
    if (fs::is_directory(p / "shared" / "slt")) return p / "shared" / "slt";
    if (p == p.parent_path()) break;
  }
  return {};
}

std::vector<std::string> Scripts() {
  std::vector<std::string> scripts;
  fs::path dir = ScriptDir();
  std::error_code error;
  if (dir.empty() || !fs::is_directory(dir, error)) return scripts;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().extension() == ".test") {
      scripts.push_back(fs::relative(entry.path(), dir).generic_string());
    }
  }
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

slt::Cell CellOf(const Variant& v) {
  slt::Cell cell;
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: cell.bNull = true; break;
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
    case VarType::Boolean:
      cell.bNumber = cell.bInteger = true;
      cell.iValue = v.ToLongLong();
      cell.sText = std::to_string(cell.iValue);
      break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
      cell.bNumber = true;
      cell.dValue = v.ToDouble();
      cell.sText = v.ToString();
      break;
    default: cell.sText = v.ToString(); break;
  }
  return cell;
}

std::string Listed(const std::vector<std::string>& values) {
  constexpr size_t kShown = 12;
  std::string out;
  for (size_t k = 0; k < values.size() && k < kShown; ++k) out += "\n    " + values[k];
  if (values.size() > kShown) out += "\n    ... (" + std::to_string(values.size()) + " values)";
  return out.empty() ? "\n    (nothing)" : out;
}

class ScriptRun {
 public:
  ScriptRun(std::string sScript, const fs::path& server) : script_(std::move(sScript)) {
    connection_ = ado::Connection::Create();
    connection_->Open("Provider=SQLOLEDB.1;Data Source=" + server.string() + ";Initial Catalog=slt");
    connection_->CursorLocation = ado::adUseClient;
    connection_->CommandTimeout = 0;
  }
  ~ScriptRun() {
    if (connection_->State() == ado::adStateOpen) connection_->Close();
  }

  void Run(const std::vector<slt::Record>& records) {
    using Kind = slt::Record::Kind;
    for (const slt::Record& r : records) {
      if (!r.AppliesTo(kEngineName)) continue;
      if (r.kind == Kind::Halt) break;
      if (r.kind == Kind::HashThreshold) {
        threshold_ = r.iThreshold;
        continue;
      }
      ++run_;
      std::string failure = r.kind == Kind::Query ? RunQuery(r) : RunStatement(r);
      if (failure.empty()) {
        ++passed_;
      } else {
        std::cout << script_ << ":" << r.iLine << ": " << failure << "\n  statement: " << r.sSql << "\n";
      }
    }
  }

  int Run() const { return run_; }
  int Passed() const { return passed_; }

 private:
  std::string RunStatement(const slt::Record& r) {
    try {
      connection_->Execute(r.sSql);
    } catch (const automation::Error& e) {
      return r.bExpectError ? "" : "expected success, came error: " + e.Description();
    }
    return r.bExpectError ? "expected an error, came success" : "";
  }

  std::string RunQuery(const slt::Record& r) {
    std::vector<std::vector<std::string>> rows;
    try {
      ado::RecordsetPtr rs = connection_->Execute(r.sSql);
      if (!rs || rs->State() != ado::adStateOpen) return "the query returned no result set";
      int32_t n = rs->FieldCount();
      if (n != static_cast<int32_t>(r.sTypes.size())) {
        return "came " + std::to_string(n) + " columns, the types name " + std::to_string(r.sTypes.size());
      }
      for (; !rs->Eof(); rs->MoveNext()) {
        std::vector<std::string> row;
        for (int32_t c = 0; c < n; ++c) {
          row.push_back(slt::FormatCell(r.sTypes[static_cast<size_t>(c)], CellOf(rs->Value(c))));
        }
        rows.push_back(std::move(row));
      }
    } catch (const automation::Error& e) {
      return "expected rows, came error: " + e.Description();
    }
    std::vector<std::string> values = slt::SortedValues(rows, r.sSort);
    std::vector<std::string> stated = slt::StatedResult(values, threshold_);
    if (stated != r.expected) {
      return "results differ\n  expected:" + Listed(r.expected) + "\n  came:" + Listed(stated);
    }
    if (!r.sLabel.empty()) {
      std::string hash = slt::HashedValues(values);
      auto [it, first] = labels_.emplace(r.sLabel, hash);
      if (!first && it->second != hash) return "results differ from the earlier ones of label " + r.sLabel;
    }
    return "";
  }

  std::string script_;
  ado::ConnectionPtr connection_;
  int threshold_ = 8;
  int run_ = 0;
  int passed_ = 0;
  std::map<std::string, std::string> labels_;  // label -> hash of its first result
};

class Sqllogictest : public ::testing::TestWithParam<std::string> {};

TEST_P(Sqllogictest, Script) {
  const std::string script = GetParam();
  std::ifstream in(ScriptDir() / script);
  std::stringstream text;
  text << in.rdbuf();
  std::vector<slt::Record> records;
  try {
    records = slt::ParseScript(text.str());
  } catch (const std::exception& e) {
    FAIL() << script << ": " << e.what();
  }

  char pattern[] = "/tmp/glimport-slt-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path server = pattern;
  engine::CreateCatalog(engine::Target{server.string(), "slt"});
  int run = 0, passed = 0;
  {
    ScriptRun scriptRun(script, server);
    scriptRun.Run(records);
    run = scriptRun.Run();
    passed = scriptRun.Passed();
  }
  fs::remove_all(server);

  double rate = run == 0 ? 100.0 : 100.0 * passed / run;
  std::cout << "[ RATE ] " << script << ": " << passed << " of " << run << " records pass ("
            << rate << " %)\n";
  auto floor = kFloors.find(script);
  int least = floor == kFloors.end() ? run : floor->second;
  EXPECT_GE(passed, least) << script << ": fewer records pass than before";
}

std::string ScriptName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(0, info.param.size() - 5);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Sqllogictest, ::testing::ValuesIn(Scripts()), ScriptName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Sqllogictest);

// Without the suite's scripts the runner has nothing to run: say so in the test listing instead
// of passing with no script at all.
TEST(SqllogictestScripts, AreFound) {
  if (Scripts().empty()) {
    GTEST_SKIP() << "no sqllogictest scripts: set GLIMPORT_SLT_DIR or keep shared/slt beside the "
                    "checkout";
  }
}

}  // namespace
