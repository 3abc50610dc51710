// Crash consistency: imports killed with SIGKILL at many points leave sound database files, and
// resuming them gives the ledger that one uninterrupted run gives.
//
// The killed imports run in a child process: this test program started again with
// GLIMPORT_CRASH_CHILD set, which makes CrashChild.ImportsUntilItsKillPoint import suppliers
// (51) and then vouchers (101) into the ledger it names and kill itself with SIGKILL at the
// point it is given: at a row of a run, after a voucher has been reported to the source with
// ReturnID (the link is stored, the GL transaction is not committed), after a run has saved
// its watermark but before its commit, or at an export call. Some children are killed by this
// process after a delay instead, which may land anywhere, the commit included.
//
// After every kill: PRAGMA integrity_check on both database files, and each run all or nothing
// (no supplier or voucher of a half-done run in the ledger, every voucher balanced). Between
// some kills a voucher is typed into the ledger by hand. In the end the resumed ledger is
// compared with an uninterrupted one: counts, sums, watermarks, and every source voucher linked
// to a ledger voucher of its own amount.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "family/exporter/data_export.h"
#include "family/resloader/resource_loader.h"
#include "family/security/security_info.h"
#include "family/voucher/voucher_service.h"
#include "import/import_data.h"
#include "import_fixture.h"
#include "source_tree.h"
#include "platform/automation/registry.h"
#include "platform/complus/host.h"
#include "writers/record_loop.h"

namespace {

using testsupport::ImportFixture;

constexpr const char* kChildVariable = "GLIMPORT_CRASH_CHILD";
constexpr int kSuppliers = 800;
constexpr int kVouchers = 400;  // three entries each

// ---- The child -----------------------------------------------------------------------------

[[noreturn]] void Die() {
  kill(getpid(), SIGKILL);
  for (;;) pause();
}

// Where the child kills itself: "<kind>:<a>[:<b>]", or "none".
struct KillPoint {
  std::string sKind;
  int32_t lFirst = 0;
  int32_t lSecond = 0;
};

KillPoint ParseKillPoint(const std::string& sText) {
  KillPoint point;
  size_t first = sText.find(':');
  point.sKind = sText.substr(0, first);
  if (first == std::string::npos) return point;
  size_t second = sText.find(':', first + 1);
  point.lFirst = std::stoi(sText.substr(first + 1, second - first - 1));
  if (second != std::string::npos) point.lSecond = std::stoi(sText.substr(second + 1));
  return point;
}

KillPoint gKill;
int32_t gExportCalls = 0;
int32_t gReports = 0;
int32_t gRows = 0;

class KillingExporter : public family::DataExportStandIn {
 public:
  ado::RecordsetPtr GetData(std::string& sConnectString, int32_t& lDataType,
                            const std::string& sTimeStamp, int32_t& lYear,
                            int32_t& lPeriod) override {
    if (gKill.sKind == "getdata" && ++gExportCalls == gKill.lFirst) Die();
    return DataExportStandIn::GetData(sConnectString, lDataType, sTimeStamp, lYear, lPeriod);
  }
  bool ReturnID(std::string& sConnectString, const automation::Variant& vInterID,
                const automation::Variant& vNumber, const automation::Variant& vGLInterID,
                const automation::Variant& vGLNumber) override {
    const bool bRecorded =
        DataExportStandIn::ReturnID(sConnectString, vInterID, vNumber, vGLInterID, vGLNumber);
    if (gKill.sKind == "returnid" && ++gReports == gKill.lFirst) Die();
    return bRecorded;
  }
};

class KillingObserver : public opvgl::RunObserver {
 public:
  void OnRow(int32_t iDataType, int32_t) override {
    if (gKill.sKind == "row" && iDataType == gKill.lFirst && ++gRows == gKill.lSecond) Die();
  }
  void OnRunEnd(int32_t iDataType, const std::string&) override {
    if (gKill.sKind == "runend" && iDataType == gKill.lFirst) Die();
  }
};

TEST(CrashChild, ImportsUntilItsKillPoint) {
  const char* sChild = std::getenv(kChildVariable);
  if (sChild == nullptr) GTEST_SKIP() << "runs only as a child of CrashConsistencyTest";
  const std::string sSpec = sChild;
  const size_t bar = sSpec.find('|');
  const std::string sServer = sSpec.substr(0, bar);
  gKill = ParseKillPoint(sSpec.substr(bar + 1));

  family::SetResourceDirectory(testsupport::SourcePath("resources"));
  family::RegisterResourceLoader();
  family::RegisterSecurityInfo();
  family::RegisterVoucherService();
  opvgl::RegisterImportData();
  automation::RegisterClass(q9iexp::kDataExportProgId,
                            [] { return automation::ObjectPtr(std::make_shared<KillingExporter>()); });
  KillingObserver observer;
  opvgl::SetRunObserver(&observer);

  const std::string sDsn = "ConnectString={Provider=SQLOLEDB.1;Data Source=" + sServer +
                           ";Initial Catalog=gl};DBMS Name=Microsoft SQL Server;UserID=16;"
                           "LANGUAGE=CHS";
  for (int32_t iDataType : {51, 101}) {
    auto pImport = automation::CreateObject<opvgl::ImportData>(opvgl::kImportDataProgId);
    ASSERT_TRUE(complus::Host::Call(pImport, [&] { return pImport->Import(sDsn, iDataType); }));
  }
  opvgl::SetRunObserver(nullptr);
}

// ---- The parent ----------------------------------------------------------------------------

// Suppliers, and vouchers of three entries whose amounts differ from voucher to voucher.
void FillSource(const ImportFixture& db) {
  db.ExecGL("Insert Into t_VoucherGroup (FGroupID, FName) Values (1, 'G')");
  db.ExecGL("Insert Into t_Account (FAccountID, FNumber, FName, FDetail) Values "
            "(1001, '1001', 'Cash', 1), (2001, '2001', 'Payables', 1)");
  std::string sSuppliers;
  for (int i = 1; i <= kSuppliers; ++i) {
    sSuppliers += std::string(sSuppliers.empty() ? "" : ",") + "(" + std::to_string(i) +
                  ", 'S" + std::to_string(10000 + i) + "', 'Supplier " + std::to_string(i) +
                  "', 0, 1)";
  }
  db.ExecSource("Insert Into ps_Supplier (FItemID, FFullNumber, FName, FLevel, FDetail) Values " +
                sSuppliers);
  std::string sVouchers, sEntries;
  for (int i = 1; i <= kVouchers; ++i) {
    const std::string sId = std::to_string(i);
    const std::string sA = std::to_string(i) + ".25";
    const std::string sB = std::to_string(i % 7) + ".5";
    sVouchers += std::string(sVouchers.empty() ? "" : ",") + "(" + sId + ", " + sId +
                 ", '2026-05-17', 5, 1, 'voucher " + sId + "')";
    sEntries += std::string(sEntries.empty() ? "" : ",") + "(" + sId + ", 1, 1001, 1, " + sA +
                " + " + sB + ", " + sA + " + " + sB + "), (" + sId + ", 2, 2001, 0, " + sA +
                ", " + sA + "), (" + sId + ", 3, 2001, 0, " + sB + ", " + sB + ")";
    if (i % 100 == 0 || i == kVouchers) {
      db.ExecSource("Insert Into ps_Voucher (FInterID, FNumber, FDate, FPeriod, FGroup, "
                    "FExplanation) Values " + sVouchers);
      db.ExecSource("Insert Into ps_VoucherEntry (FInterID, FEntryID, FAccountID, FDC, FAmount, "
                    "FAmountFor) Values " + sEntries);
      sVouchers.clear();
      sEntries.clear();
    }
  }
}

void TypeVoucherByHand(const ImportFixture& db, int lNumber) {
  db.ExecGL("Insert Into t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber, FExplanation) "
            "Values ('2026-05-20', 2026, 5, 1, " + std::to_string(9000 + lNumber) + ", 'typed')");
}

std::string IntegrityCheck(const std::string& sPath) {
  sqlite3* db = nullptr;
  std::string sResult;
  if (sqlite3_open_v2(sPath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sResult = "cannot open";
  } else {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
    while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
      sResult += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return sResult;
}

// Runs the child on the ledger in sServer; with lDelayMs > 0 kills it after that time. Returns
// "killed", "done" or a description of what went wrong.
std::string RunChild(const std::string& sServer, const std::string& sKillPoint, int lDelayMs) {
  const std::string sSpec = sServer + "|" + sKillPoint;
  pid_t pid = fork();
  if (pid == 0) {
    setenv(kChildVariable, sSpec.c_str(), 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl("/proc/self/exe", "crash-child", "--gtest_filter=CrashChild.ImportsUntilItsKillPoint",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return "fork failed";
  int status = 0;
  if (lDelayMs > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lDelayMs);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  } else {
    waitpid(pid, &status, 0);
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return "killed";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "done";
  return "child failed with status " + std::to_string(status);
}

// What must hold after any kill: sound files, and each run all or nothing.
void ExpectConsistent(const ImportFixture& db, int lTyped, const std::string& sWhen) {
  EXPECT_EQ(IntegrityCheck(db.Server() + "/gl.sqlite"), "ok") << sWhen;
  EXPECT_EQ(IntegrityCheck(db.Server() + "/psi.sqlite"), "ok") << sWhen;
  const int64_t lSuppliers =
      db.ScalarGL("Select Count(*) From t_Item Where FItemClassID = 47").ToLongLong();
  EXPECT_TRUE(lSuppliers == 0 || lSuppliers == kSuppliers) << sWhen << ": " << lSuppliers;
  const int64_t lImported =
      db.ScalarGL("Select Count(*) From t_Voucher Where FExplanation <> 'typed'").ToLongLong();
  EXPECT_TRUE(lImported == 0 || lImported == kVouchers) << sWhen << ": " << lImported;
  EXPECT_EQ(db.ScalarGL("Select Count(*) From t_Voucher Where FExplanation = 'typed'").ToLong(),
            lTyped)
      << sWhen;
  EXPECT_EQ(db.ScalarGL("Select Count(*) From t_Voucher Where FDebitTotal <> FCreditTotal")
                .ToLong(),
            0)
      << sWhen;
}

// The figures two ledgers must share after their imports.
std::map<std::string, std::string> Figures(const ImportFixture& db) {
  std::map<std::string, std::string> figures;
  auto scalar = [&](const std::string& sSql) { return db.ScalarGL(sSql).ToString(); };
  figures["suppliers"] = scalar("Select Count(*) From t_Item Where FItemClassID = 47");
  figures["supplier names"] =
      scalar("Select Count(Distinct FName) From t_Item Where FItemClassID = 47");
  figures["vouchers"] = scalar("Select Count(*) From t_Voucher");
  figures["entries"] = scalar("Select Count(*) From t_VoucherEntry");
  figures["debit"] = scalar("Select Sum(FAmount) From t_VoucherEntry Where FDC = 1");
  figures["credit"] = scalar("Select Sum(FAmount) From t_VoucherEntry Where FDC = 0");
  figures["ITOfSupply"] = db.Profile("ITOfSupply");
  figures["ITOfVoucher"] = db.Profile("ITOfVoucher");
  return figures;
}

// Every source voucher is linked to its own ledger voucher: one that exists, carries the
// source voucher's debit total and is linked to no other source voucher.
void ExpectEveryVoucherLinked(const ImportFixture& db, const std::string& sWhich) {
  std::map<int32_t, std::string> glTotals;
  for (const testsupport::Row& row : db.QueryGL("Select FVoucherID, FDebitTotal From t_Voucher")) {
    glTotals[row[0].ToLong()] = row[1].ToCurrency().ToString();
  }
  const testsupport::Rows links = db.QuerySource(
      "Select v.FInterID, l.FGLInterID, (Select Sum(e.FAmount) From ps_VoucherEntry e "
      "Where e.FInterID = v.FInterID And e.FDC = 1) From ps_Voucher v "
      "Left Join ps_VoucherGLLink l On l.FInterID = v.FInterID");
  ASSERT_EQ(links.size(), static_cast<size_t>(kVouchers)) << sWhich;
  std::set<int32_t> linked;
  for (const testsupport::Row& row : links) {
    ASSERT_FALSE(row[1].IsNull()) << sWhich << ": voucher " << row[0].ToLong() << " has no link";
    const int32_t lGL = row[1].ToLong();
    EXPECT_TRUE(linked.insert(lGL).second) << sWhich << ": GL voucher " << lGL << " linked twice";
    auto found = glTotals.find(lGL);
    ASSERT_NE(found, glTotals.end()) << sWhich << ": voucher " << row[0].ToLong()
                                     << " names GL voucher " << lGL << ", which is not there";
    EXPECT_EQ(found->second, row[2].ToCurrency().ToString())
        << sWhich << ": voucher " << row[0].ToLong() << " names GL voucher " << lGL;
  }
}

// Kills the import at many points, resumes it, and compares the result with an uninterrupted
// run. With bTypeVouchers, a voucher is typed into the ledger after two of the kills (and the
// same vouchers into the uninterrupted ledger before its run).
void KillResumeAndCompare(bool bTypeVouchers) {
  family::RegisterVoucherService();
  ImportFixture crashed;
  FillSource(crashed);
  struct Step {
    std::string sKillPoint;
    int lDelayMs = 0;
    bool bTypeVoucherAfter = false;
  };
  const Step steps[] = {
      {"getdata:1"},       {"row:51:1"},     {"row:51:400"},  {"runend:51"},
      {"row:101:1"},       {"returnid:1", 0, true},            {"returnid:150"},
      {"row:101:300", 0, true},              {"runend:101"},  {"none", 40},
      {"none", 150},       {"none", 400},    {"none", 900},
  };
  int lTyped = 0;
  for (const Step& step : steps) {
    const std::string sWhen = "after " + step.sKillPoint + " / " + std::to_string(step.lDelayMs);
    const std::string sOutcome = RunChild(crashed.Server(), step.sKillPoint, step.lDelayMs);
    ASSERT_TRUE(sOutcome == "killed" || sOutcome == "done") << sWhen << ": " << sOutcome;
    if (step.lDelayMs == 0) {
      EXPECT_EQ(sOutcome, "killed") << sWhen;
    }
    ExpectConsistent(crashed, lTyped, sWhen);
    if (bTypeVouchers && step.bTypeVoucherAfter) {
      TypeVoucherByHand(crashed, ++lTyped);
    }
  }
  ASSERT_EQ(RunChild(crashed.Server(), "none", 0), "done");
  ExpectConsistent(crashed, lTyped, "after the resumed run");

  ImportFixture uninterrupted;
  FillSource(uninterrupted);
  for (int i = 1; i <= lTyped; ++i) TypeVoucherByHand(uninterrupted, i);
  ASSERT_TRUE(uninterrupted.Import(51));
  ASSERT_TRUE(uninterrupted.Import(101));

  EXPECT_EQ(Figures(crashed), Figures(uninterrupted));
  ExpectEveryVoucherLinked(uninterrupted, "uninterrupted");
  ExpectEveryVoucherLinked(crashed, "resumed");
}

TEST(CrashConsistencyTest, KilledImportsResumeToTheLedgerOfAnUninterruptedRun) {
  KillResumeAndCompare(false);
}

// A voucher killed after ReturnID is linked to an id that its rolled-back run had taken; a
// voucher typed into the ledger meanwhile must not get that id, or the import would skip the
// source voucher for good.
TEST(CrashConsistencyTest, VouchersTypedBetweenKilledRunsTakeNoReportedId) {
  KillResumeAndCompare(true);
}

}  // namespace
