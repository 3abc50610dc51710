// Batches built to exhaust the engine: deep nesting and long operator chains fail with 191
// instead of overflowing the stack, and the session stays usable after each.
#include <chrono>

#include "engine_test_util.h"

namespace engine::testing {
namespace {

std::string Repeat(const std::string& text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class LimitsTest : public EngineTest {};

TEST_F(LimitsTest, DeepNestingFailsWith191) {
  const int kDeep = 7000;
  struct Case {
    const char* form;
    std::string batch;
  };
  const Case cases[] = {
      {"parentheses", "SELECT " + Repeat("(", kDeep) + "1" + Repeat(")", kDeep)},
      {"unary minus", "SELECT " + Repeat("- ", kDeep) + "1"},
      {"NOT", "SELECT 1 WHERE " + Repeat("NOT ", kDeep) + "1 = 1"},
      {"subqueries", "SELECT " + Repeat("(SELECT ", kDeep) + "1" + Repeat(")", kDeep)},
      {"BEGIN blocks", Repeat("BEGIN ", kDeep) + "SELECT 1" + Repeat(" END", kDeep)},
      {"IF statements", Repeat("IF 1 = 1 ", kDeep) + "SELECT 1"},
      {"function calls", "SELECT " + Repeat("ABS(", kDeep) + "1" + Repeat(")", kDeep)},
      {"CASE", "SELECT " + Repeat("CASE WHEN 1 = 1 THEN ", kDeep) + "1" + Repeat(" END", kDeep)},
      {"a chain of + longer than the expression height",
       "SELECT 1" + Repeat(" + 1", 8000)},
      {"a chain of AND", "SELECT 1 WHERE 1 = 1" + Repeat(" AND 1 = 1", 8000)},
      {"chains nested in parentheses",
       "SELECT " + Repeat("(1" + Repeat(" + 1", 500) + " + ", 20) + "1" + Repeat(")", 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf(c.batch), 191);
    // Cheap to refuse: nothing quadratic on the way.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Rows("SELECT 1"), "1");
  }
}

TEST_F(LimitsTest, NestingWithinTheLimitsRuns) {
  EXPECT_EQ(Rows("SELECT " + Repeat("(", 100) + "7" + Repeat(")", 100)), "7");
  EXPECT_EQ(Rows("SELECT 0" + Repeat(" + 1", 30)), "30");
  EXPECT_EQ(Rows("SELECT 'a'" + Repeat(" + 'b'", 50)), "a" + Repeat("b", 50));
  EXPECT_EQ(Rows("SELECT " + Repeat("(SELECT ", 5) + "5" + Repeat(")", 5)), "5");
}

// A procedure that calls itself stops at 32 levels with 217 on every call, not only the first;
// the session and other procedures keep working.
TEST_F(LimitsTest, ProcedureNestingStopsAt32) {
  Exec("CREATE PROCEDURE p_Forever AS EXEC p_Forever");
  Exec("CREATE PROCEDURE p_Depth @n int AS IF @n > 1 BEGIN DECLARE @m int SET @m = @n - 1 EXEC p_Depth @m END");
  for (int call = 0; call < 3; ++call) EXPECT_EQ(ErrorOf("EXEC p_Forever"), 217);
  EXPECT_EQ(ErrorOf("EXEC p_Depth 32"), 0);
  EXPECT_EQ(ErrorOf("EXEC p_Depth 33"), 217);
  EXPECT_EQ(Rows("SELECT 1"), "1");
}

}  // namespace
}  // namespace engine::testing
