// --format json of import, status and has-connect, read back with a JSON parser, and
// has-connect --check on a source that opens and on one whose file is gone.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "../support/gl_database.h"
#include "run_glimport.h"

namespace {

using nlohmann::json;
using testsupport::Contains;
using testsupport::ShellQuote;
using Output = testsupport::GlimportOutput;

// Every test gets its own temporary directory that serves as the --server path for both databases.
// gl is initialised in it, a demo source named psi is created beside it, and gl is pointed at psi.
class JsonOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT in SetUp stops this test before any command runs, so a missing binary shows up as one
    // clear message rather than as a failing exit status in every step.
    ASSERT_TRUE(std::filesystem::exists(testsupport::GlimportPath())) << "build glimport first";
    // The path is quoted once here and reused, so a directory name with spaces or shell characters
    // reaches glimport as a single argument.
    const std::string server = ShellQuote(dir_.Path());
    // gl_ starts with a space, so each test can append it straight after a command word, as in
    // "import all --format json" + gl_.
    gl_ = " --server " + server + " --database gl";
    ASSERT_EQ(Run("init" + gl_).status, 0);
    ASSERT_EQ(Run("demo-source --server " + server + " --database psi").status, 0);
    // set-connect runs only after init and demo-source have both exited 0, so it names a gl and a
    // psi that were created in this directory.
    ASSERT_EQ(Run("set-connect" + gl_ + " --source-server " + server + " --source-database psi").status, 0);
  }

  // Every command in these tests goes through Run, so each one uses the same temporary directory.
  Output Run(const std::string& args) { return testsupport::RunGlimportApart(args, dir_.Path()); }

  // The command's standard output as JSON; a parse error fails the test.
  json Parse(const Output& r) {
    try {
      // Only standard output is parsed. Anything glimport writes to stderr does not disturb the
      // JSON.
      return json::parse(r.out);
    } catch (const json::exception& e) {
      // ADD_FAILURE is non-fatal and logs stdout and stderr. Returning a null document lets the
      // caller's own checks report what they expected.
      ADD_FAILURE() << e.what() << "\n" << r.out << "\n" << r.err;
      return json();
    }
  }

  // The source's file lives here as psi.sqlite. CheckFindsASourceThatIsGone deletes it by that
  // path.
  testsupport::TempDir dir_;
  std::string gl_;
};

TEST_F(JsonOutputTest, ImportStatusAndHasConnectSpeakJson) {
  Output imported = Run("import all --format json" + gl_);
  ASSERT_EQ(imported.status, 0) << imported.err;
  const json import = Parse(imported);
  EXPECT_EQ(import["ok"], true);
  // A first full import reports 15 data types. Entry 0 is code 1, "currencies", read from
  // watermark "0x0" with at least one row.
  ASSERT_EQ(import["dataTypes"].size(), 15u);
  EXPECT_EQ(import["dataTypes"][0]["code"], 1);
  EXPECT_EQ(import["dataTypes"][0]["name"], "currencies");
  EXPECT_EQ(import["dataTypes"][0]["sinceWatermark"], "0x0");
  EXPECT_GT(import["dataTypes"][0]["rowsRead"].get<int>(), 0);
  // dump(2) prints the whole indented document when the voucher table is missing from rowsWritten.
  ASSERT_TRUE(import["rowsWritten"].contains("t_Voucher")) << import.dump(2);
  // Kept so the row count reported by status can be compared with what this import wrote.
  const int64_t vouchers = import["rowsWritten"]["t_Voucher"].get<int64_t>();
  EXPECT_GT(vouchers, 0);

  const json status = Parse(Run("status --format json" + gl_));
  EXPECT_EQ(status["importSource"]["database"], "psi");
  EXPECT_EQ(status["importSource"]["server"], dir_.Path());
  ASSERT_EQ(status["watermarks"].size(), 15u);
  // Codes up to 4 carry a null key and a null watermark. Every later code carries a string key.
  for (const json& entry : status["watermarks"]) {
    if (entry["code"].get<int>() <= 4) {
      EXPECT_TRUE(entry["key"].is_null()) << entry.dump();
      EXPECT_TRUE(entry["watermark"].is_null()) << entry.dump();
    } else {
      EXPECT_TRUE(entry["key"].is_string()) << entry.dump();
    }
  }
  // Index 10 is code 101, keyed on ITOfVoucher. rfind("0x", 0) returns 0 only when the watermark
  // starts with "0x".
  EXPECT_EQ(status["watermarks"][10]["code"], 101);
  EXPECT_EQ(status["watermarks"][10]["key"], "ITOfVoucher");
  EXPECT_EQ(status["watermarks"][10]["watermark"].get<std::string>().rfind("0x", 0), 0u);
  EXPECT_EQ(status["rowCounts"]["t_Voucher"], vouchers);

  // A second import reads nothing new since the stored watermark.
  const json again = Parse(Run("import 101 --format json" + gl_));
  // The second import starts from the watermark that status just reported and reads 0 rows, so
  // nothing was read twice.
  EXPECT_EQ(again["dataTypes"][0]["sinceWatermark"], status["watermarks"][10]["watermark"]);
  EXPECT_EQ(again["dataTypes"][0]["rowsRead"], 0);

  const json has = Parse(Run("has-connect --check --format json" + gl_));
  // The whole object is compared, so an unexpected extra key also fails. error is null while the
  // source is reachable.
  EXPECT_EQ(has, (json{{"connected", true}, {"server", dir_.Path()}, {"database", "psi"},
                       {"reachable", true}, {"error", nullptr}}));
}

// A dry run reports what the import that follows writes, the watermarks it would store and the
// reports it held back; nothing is stored meanwhile.
TEST_F(JsonOutputTest, DryRunReportsWhatTheImportThenWrites) {
  Output dryRun = Run("import all --dry-run --format json" + gl_);
  ASSERT_EQ(dryRun.status, 0) << dryRun.err;
  const json dry = Parse(dryRun);
  EXPECT_EQ(dry["dryRun"], true);
  EXPECT_GT(dry["returnIdsHeldBack"].get<int>(), 0) << dry.dump(2);
  const json status = Parse(Run("status --format json" + gl_));
  // Before any real import, index 10's stored watermark is "", and the dry run also reads from "".
  // This shows the dry run stored no watermark.
  EXPECT_EQ(status["watermarks"][10]["watermark"], "");
  EXPECT_EQ(dry["dataTypes"][10]["sinceWatermark"], "");

  Output realRun = Run("import all --format json" + gl_);
  ASSERT_EQ(realRun.status, 0) << realRun.err;
  const json real = Parse(realRun);
  EXPECT_EQ(real["dryRun"], false);
  // returnIdsHeldBack appears only in a dry run. A real import leaves the key out rather than
  // writing 0.
  EXPECT_FALSE(real.contains("returnIdsHeldBack"));
  // Whole arrays are compared, including newWatermark, so the dry run predicted exactly what the
  // real run reports.
  EXPECT_EQ(real["dataTypes"], dry["dataTypes"]);
  EXPECT_EQ(real["rowsWritten"], dry["rowsWritten"]);
  const json vouchers = real["dataTypes"][10];
  EXPECT_EQ(vouchers["code"], 101);
  // Vouchers were read, so the watermark moved, and status now stores the value the import
  // reported.
  EXPECT_NE(vouchers["newWatermark"], vouchers["sinceWatermark"]);
  EXPECT_EQ(Parse(Run("status --format json" + gl_))["watermarks"][10]["watermark"],
            vouchers["newWatermark"]);
}

// A failed import names where it failed: the source row with its keys and the field at fault,
// or the fix-up with the rows at fault.
TEST_F(JsonOutputTest, AFailedImportSaysWhere) {
  // The arguments end with -e, so the quoted SQL that follows is the statement run against psi.
  const std::string psi = " --server " + ShellQuote(dir_.Path()) + " --database psi -e ";
  // Adds invoice 900001 with FCurrencyID 9, using the lowest supplier id. Its entry line below
  // makes the import reach this header and fail on it.
  ASSERT_EQ(Run("sql" + psi +
                ShellQuote("INSERT INTO ps_PurInvoice (FInterID, FBillNo, FDate, FSupplyID, "
                           "FCurrencyID) SELECT 900001, 'PI-X', '2026-03-02', MIN(FItemID), 9 "
                           "FROM ps_Supplier")).status, 0);
  ASSERT_EQ(Run("sql" + psi +
                ShellQuote("INSERT INTO ps_PurInvoiceEntry (FInterID, FEntryID, FItemID, FQty, "
                           "FPrice, FAmount) SELECT 900001, 1, MIN(FItemID), 2, 5, 10 "
                           "FROM ps_Material")).status, 0);
  Output rowFailed = Run("import all --format json" + gl_);
  // A failed import exits 1 but still writes a JSON document to stdout.
  EXPECT_EQ(rowFailed.status, 1);
  const json row = Parse(rowFailed);
  EXPECT_EQ(row["failedDataType"], 111);
  EXPECT_EQ(row["error"]["description"], "Invalid CurrencyID");
  const json where = row["where"];
  EXPECT_EQ(where["dataType"], 111) << row.dump(2);
  // A source-row failure has a null failedIn, a row number between 1 and rowCount, and an empty
  // rowsAtFault.
  EXPECT_TRUE(where["failedIn"].is_null());
  EXPECT_GE(where["row"].get<int>(), 1);
  EXPECT_LE(where["row"], where["rowCount"]);
  EXPECT_EQ(where["keys"]["FInterID"], 900001);
  EXPECT_EQ(where["keys"]["FBillNo"], "PI-X");
  // field names the bad column, its raw value 9, and a null "as".
  EXPECT_EQ(where["field"], (json{{"name", "FCurrencyID"}, {"value", 9}, {"as", nullptr}}));
  EXPECT_EQ(where["rowsAtFault"], json::array());
  EXPECT_TRUE(Contains(where["hint"].get<std::string>(), "FCurrencyID")) << where.dump(2);

  // Supplier 900008 has number '99.001' at level 1. The parent fix-up needs an item '99' above it,
  // and no such item exists.
  ASSERT_EQ(Run("sql" + psi +
                ShellQuote("INSERT INTO ps_Supplier (FItemID, FFullNumber, FName, FLevel) "
                           "VALUES (900008, '99.001', 'North Mill', 1)")).status, 0);
  // Only type 51 is imported, so invoice 900001 is never reached. The dry run still fails with
  // status 1 and reports dryRun true.
  Output fixUpFailed = Run("import 51 --dry-run --format json" + gl_);
  EXPECT_EQ(fixUpFailed.status, 1);
  const json fixUp = Parse(fixUpFailed);
  EXPECT_EQ(fixUp["dryRun"], true);
  EXPECT_EQ(fixUp["failedDataType"], 51);
  // A fix-up failure has no row and no field. It names the column and lists one message for each
  // row at fault.
  EXPECT_EQ(fixUp["where"]["failedIn"], "the item parent fix-up") << fixUp.dump(2);
  EXPECT_TRUE(fixUp["where"]["row"].is_null());
  EXPECT_EQ(fixUp["where"]["field"], nullptr);
  EXPECT_EQ(fixUp["where"]["column"], "t_Item.FParentID");
  EXPECT_EQ(fixUp["where"]["rowsAtFault"],
            json::array({"suppliers FItemID = 900008 (FFullNumber '99.001'): no item '99' one "
                         "level up"}));
}

// Without --check a source whose file is gone still counts as configured; --check opens it.
TEST_F(JsonOutputTest, CheckFindsASourceThatIsGone) {
  // The plain text form prints "name: value" lines, which are matched as substrings.
  Output reachable = Run("has-connect --check" + gl_);
  EXPECT_EQ(reachable.status, 0) << reachable.err;
  EXPECT_TRUE(Contains(reachable.out, "connected: yes")) << reachable.out;
  EXPECT_TRUE(Contains(reachable.out, "reachable: yes")) << reachable.out;

  // After the source file is removed, gl still holds the connection settings.
  std::filesystem::remove(dir_.Path() + "/psi.sqlite");
  Output unchecked = Run("has-connect" + gl_);
  EXPECT_EQ(unchecked.status, 0);
  EXPECT_TRUE(Contains(unchecked.out, "connected: yes")) << unchecked.out;
  // Without --check the source is never opened, so no reachable line is printed and the exit
  // status stays 0.
  EXPECT_FALSE(Contains(unchecked.out, "reachable")) << unchecked.out;

  Output gone = Run("has-connect --check" + gl_);
  EXPECT_EQ(gone.status, 1);
  EXPECT_TRUE(Contains(gone.out, "reachable: no (Cannot open database")) << gone.out;

  // The JSON form of the same failure exits 1, keeps connected true, and gives the error number as
  // a hex string.
  Output goneJson = Run("has-connect --check --format json" + gl_);
  EXPECT_EQ(goneJson.status, 1);
  const json has = Parse(goneJson);
  EXPECT_EQ(has["connected"], true);
  EXPECT_EQ(has["reachable"], false);
  EXPECT_EQ(has["error"]["number"], "0x80004005");
  EXPECT_TRUE(Contains(has["error"]["description"].get<std::string>(), "psi")) << has.dump();

  // A failing import still prints a document: what failed and why.
  Output failed = Run("import 101 --format json" + gl_);
  EXPECT_EQ(failed.status, 1);
  const json import = Parse(failed);
  EXPECT_EQ(import["ok"], false);
  EXPECT_EQ(import["failedDataType"], 101);
  EXPECT_TRUE(import["error"]["number"].is_string()) << import.dump();
  EXPECT_EQ(import["dataTypes"], json::array());
  EXPECT_EQ(import["where"], nullptr);

  // The options come in a different order than in gl_. Without --check the reachable key is
  // absent, not false.
  const json plain = Parse(Run("has-connect --format json --server " + ShellQuote(dir_.Path()) +
                              " --database gl"));
  EXPECT_EQ(plain["connected"], true);
  EXPECT_FALSE(plain.contains("reachable"));
}

}  // namespace
