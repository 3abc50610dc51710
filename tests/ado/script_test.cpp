// ExecuteScript: GO-separated batches, comment-only batches skipped, the first error ends it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interfaces/ado.h"
#include "platform/engine/engine.h"

namespace {

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("glimport-script-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    engine::CreateCatalog({dir_.string(), "db"});
    connection_ = ado::Connection::Create();
    connection_->CursorLocation = ado::adUseClient;
    connection_->Open("Provider=SQLOLEDB;Data Source=" + dir_.string() + ";Initial Catalog=db");
  }
  void TearDown() override {
    connection_->Close();
    std::filesystem::remove_all(dir_);
  }
  int32_t Count(const std::string& table) {
    return connection_->Execute("SELECT COUNT(*) AS n FROM " + table)->Value("n").ToLong();
  }

  std::filesystem::path dir_;
  ado::ConnectionPtr connection_;
};

TEST_F(ScriptTest, RunsEachBatchAndSkipsCommentOnlyOnes) {
  // A table must exist before a later batch refers to it; "go" in any case with blanks around
  // it ends a batch; a batch of comments alone is not sent (it would be a syntax error).
  ado::ExecuteScript(connection_,
                     "-- the table\n"
                     "CREATE TABLE t (a int NOT NULL)\n"
                     "  go  \r\n"
                     "-- nothing but a comment\n"
                     "GO\n"
                     "INSERT t (a) VALUES (1)\n"
                     "INSERT t (a) VALUES (2)\n"
                     "Go\n"
                     "\n");
  EXPECT_EQ(Count("t"), 2);
}

TEST_F(ScriptTest, FirstFailingBatchEndsTheScript) {
  EXPECT_THROW(ado::ExecuteScript(connection_,
                                  "CREATE TABLE t (a int NOT NULL)\nGO\n"
                                  "INSERT t (a) VALUES (NULL)\nGO\n"
                                  "INSERT t (a) VALUES (3)\n"),
               automation::Error);
  EXPECT_EQ(Count("t"), 0);
}

}  // namespace
