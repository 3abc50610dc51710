// glimport demo as the README's first command runs it: the whole job in a fresh folder, with the
// second import bringing nothing new and the third bringing the source's changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "run_glimport.h"

namespace {

using Result = testsupport::GlimportResult;
using testsupport::RunGlimport;

class DemoTest : public ::testing::Test {
 protected:
  DemoTest()
      : dir_(std::filesystem::temp_directory_path() /
             ("glimport-demo-test-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(dir_);
  }
  ~DemoTest() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(DemoTest, RunsToTheEndAndShowsTheSecondAndThirdImports) {
  const Result r = RunGlimport("demo --dir '" + (dir_ / "demo").string() + "' --scale 2");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* sLine :
       {"ITOfVoucher", "t_VoucherEntry", "time taken:",
        "ok: no new or changed rows in the ledger",
        "ok: no invoice or contract read again", "ok: the material's new name arrived",
        "ok: the sales invoice was replaced with its raised lines",
        "ok: the new voucher arrived, and the edited one was not imported twice",
        "ok: only the changed rows were read again", "the trial balance of the imported vouchers",
        "total of detail accounts", "demo finished"}) {
    EXPECT_NE(r.out.find(sLine), std::string::npos) << "missing: " << sLine << "\n" << r.out;
  }
}

TEST_F(DemoTest, RefusesAFolderThatHoldsItsDatabasesAlready) {
  const std::string sDir = "'" + (dir_ / "demo").string() + "'";
  ASSERT_EQ(RunGlimport("demo --dir " + sDir).status, 0);
  const Result again = RunGlimport("demo --dir " + sDir);
  EXPECT_EQ(again.status, 2) << again.out;
  EXPECT_NE(again.out.find("give a fresh folder"), std::string::npos) << again.out;
}

}  // namespace
