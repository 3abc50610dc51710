// LIKE with a pattern made at run time seeks an index by the pattern's literal prefix, and the
// fix-ups run as joins driven from the parent rows; neither may change a result.
#include <cctype>
#include <random>
#include <sstream>

#include "engine_test_util.h"
#include "platform/engine/like_range.h"
#include "platform/engine/tokenizer.h"

namespace engine::testing {
namespace {

class LikeSeekTest : public EngineTest {};

TEST(LikeRangeTest, BoundsEnclosePrefixesWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* low;
    const char* high;
  } cases[] = {
      {"01.%", "01.", "01/"},
      {"Ab.%", "Ab.", "ab/"},            // the upper bound is folded: "AB.x" and "ab.x" lie below it
      {"01_2.%", "01", "02"},            // a wildcard ends the literal prefix
      {"a[1.%", "a", "b"},
      {"%x", "", "\xFF"},                // no prefix: no bound
      {"a\x1F%", "a\x1F", "a!"},         // a blank bound would be ignored as trailing blank
      {"x@", "x@", "xA"},                // '@' + 1 is 'A', which the collation takes for 'a'
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LikeRangeLow(c.pattern), c.low) << c.pattern;
    EXPECT_EQ(LikeRangeHigh(c.pattern), c.high) << c.pattern;
  }
}

TEST_F(LikeSeekTest, JoinOnARunTimePatternFindsWhatTheUnseekableFormFinds) {
  Exec("CREATE TABLE t_Code (FNumber varchar(20) NOT NULL) CREATE INDEX ix_t_Code_Number ON t_Code (FNumber)");
  Exec("CREATE TABLE t_Prefix (FPrefix varchar(20) NULL)");
  for (const char* number : {"ab.1", "AB.2", "ab", "ab_.3", "abc.4", "a_b.5", "ab .6", "ab[x.7", "ab%.8", "aC.9",
                             "b.1", "ab.", "aB.x.y", "ab  "}) {
    Exec("INSERT INTO t_Code VALUES (?)", {Variant(std::string(number))});
  }
  for (const char* prefix : {"ab", "a_", "AB", "ab[x", "a%", "", " ", "ab "}) {
    Exec("INSERT INTO t_Prefix VALUES (?)", {Variant(std::string(prefix))});
  }
  Exec("INSERT INTO t_Prefix VALUES (NULL)");
  std::string seek = Rows("SELECT p.FPrefix, c.FNumber FROM t_Prefix p INNER JOIN t_Code c ON c.FNumber LIKE p.FPrefix + '.%' "
                          "ORDER BY 1, 2");
  std::string scan = Rows("SELECT p.FPrefix, c.FNumber FROM t_Prefix p INNER JOIN t_Code c "
                          "ON NOT (c.FNumber NOT LIKE p.FPrefix + '.%') ORDER BY 1, 2");
  EXPECT_EQ(seek, scan);
  EXPECT_NE(seek.find("AB|aB.x.y"), std::string::npos) << seek;
  EXPECT_NE(seek.find("a_|ab.1"), std::string::npos) << seek;
}

// A hierarchy of numbers holding '_', '[' and letters of both cases, several levels deep; some
// numbers reach their parent only through a wildcard or a different letter case.
std::vector<std::pair<std::string, int>> Hierarchy() {
  std::mt19937 random(15);
  const std::vector<std::string> tokens = {"0", "1", "a", "B", "c_", "D[", "_e", "x1"};
  std::vector<std::pair<std::string, int>> rows;
  std::vector<std::string> level = {"A", "b_1", "C[2", "dd"};
  for (const std::string& number : level) rows.emplace_back(number, 1);
  for (int depth = 2; depth <= 4; ++depth) {
    std::vector<std::string> next;
    for (const std::string& parent : level) {
      for (int k = 0; k < 3; ++k) {
        std::string child = parent + "." + tokens[random() % tokens.size()] + tokens[random() % tokens.size()];
        if (random() % 4 == 0) {
          for (char& c : child) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        bool taken = false;
        for (const auto& row : rows) taken = taken || EqualsNoCase(row.first, child);
        if (taken) continue;
        next.push_back(child);
        rows.emplace_back(child, depth);
      }
    }
    level = next;
  }
  rows.emplace_back("b21.x", 2);  // its parent is b_1, through the wildcard
  return rows;
}

TEST_F(LikeSeekTest, FixUpsGiveTheValuesOfTheCorrelatedSubqueries) {
  Exec("CREATE TABLE t_Item (FItemID int IDENTITY(1,1) NOT NULL PRIMARY KEY, FNumber varchar(80) NOT NULL, "
       "FLevel smallint NOT NULL, FParentID int NOT NULL DEFAULT 0) CREATE INDEX ix_t_Item_Number ON t_Item (FNumber)");
  Exec("CREATE TABLE t_Account (FAccountID int NOT NULL PRIMARY KEY, FNumber varchar(80) NOT NULL, "
       "FLevel smallint NOT NULL, FRootID int NOT NULL DEFAULT 0) CREATE INDEX ix_t_Account_Number ON t_Account (FNumber)");
  Exec("CREATE TABLE t_RP_ICItem (FItemID int NOT NULL PRIMARY KEY, FNumber varchar(80) NOT NULL, "
       "FLevel smallint NOT NULL, FTopID int NOT NULL DEFAULT 0, FParentID int NOT NULL DEFAULT 0) "
       "CREATE INDEX ix_t_RP_ICItem_Number ON t_RP_ICItem (FNumber)");
  int id = 0;
  for (const auto& [number, level] : Hierarchy()) {
    ++id;
    std::vector<Variant> row = {Variant(id), Variant(number), Variant(level)};
    Exec("INSERT INTO t_Item (FNumber, FLevel) VALUES (?, ?)", {Variant(number), Variant(level)});
    Exec("INSERT INTO t_Account (FAccountID, FNumber, FLevel) VALUES (?, ?, ?)", row);
    Exec("INSERT INTO t_RP_ICItem (FItemID, FNumber, FLevel) VALUES (?, ?, ?)", row);
  }
  // The fix-ups as the record loop sends them, and the same subqueries in a form that no index
  // serves (NOT ... NOT LIKE), as the oracle.
  struct FixUp {
    const char* update;
    const char* oracle;
    const char* result;
  } fixUps[] = {
      {"UPDATE t_Item SET FParentID = (SELECT FItemID From t_Item t1 Where t2.FNumber LIKE t1.FNumber +'.%' AND "
       "t2.FLevel -1 =t1.FLevel) FROM t_Item t2 Where t2.FParentID = 0 And t2.FLevel > 1",
       "SELECT t2.FItemID, (SELECT FItemID From t_Item t1 Where NOT (t2.FNumber NOT LIKE t1.FNumber +'.%') AND "
       "t2.FLevel -1 =t1.FLevel) FROM t_Item t2 Where t2.FParentID = 0 And t2.FLevel > 1 ORDER BY 1",
       "SELECT FItemID, FParentID FROM t_Item WHERE FLevel > 1 ORDER BY 1"},
      {"UPDATE t_Account SET FRootID = (SELECT FAccountID From t_Account t1 Where (t2.FNumber LIKE t1.FNumber +'.%' "
       "AND t1.FLevel = 1 AND t2.FLevel > 1) OR(t2.FLevel = 1 AND t2.FNumber = t1.FNumber)) FROM t_Account t2 "
       "Where t2.FRootID = 0 And t2.FAccountID > 0",
       "SELECT t2.FAccountID, (SELECT FAccountID From t_Account t1 Where (NOT (t2.FNumber NOT LIKE t1.FNumber +'.%') "
       "AND t1.FLevel = 1 AND t2.FLevel > 1) OR(t2.FLevel = 1 AND t2.FNumber = t1.FNumber)) FROM t_Account t2 "
       "Where t2.FRootID = 0 And t2.FAccountID > 0 ORDER BY 1",
       "SELECT FAccountID, FRootID FROM t_Account ORDER BY 1"},
      {"UPDATE t_RP_ICItem SET FTopID = (SELECT FItemID From t_RP_ICItem t1 Where (t2.FNumber LIKE t1.FNumber +'.%' "
       "AND t1.FLevel = 1 AND t2.FLevel > 1) OR(t2.FLevel = 1 AND t2.FNumber = t1.FNumber)) FROM t_RP_ICItem t2 "
       "Where t2.FTopID = 0 And t2.FItemID > 0",
       "SELECT t2.FItemID, (SELECT FItemID From t_RP_ICItem t1 Where (NOT (t2.FNumber NOT LIKE t1.FNumber +'.%') "
       "AND t1.FLevel = 1 AND t2.FLevel > 1) OR(t2.FLevel = 1 AND t2.FNumber = t1.FNumber)) FROM t_RP_ICItem t2 "
       "Where t2.FTopID = 0 And t2.FItemID > 0 ORDER BY 1",
       "SELECT FItemID, FTopID FROM t_RP_ICItem ORDER BY 1"},
      {"UPDATE t_RP_ICItem SET FParentID = (SELECT FItemID From t_RP_ICItem t1 Where t2.FNumber LIKE t1.FNumber +'.%' "
       "AND t2.FLevel -1 =t1.FLevel) FROM t_RP_ICItem t2 Where t2.FParentID = 0 And t2.FLevel > 1",
       "SELECT t2.FItemID, (SELECT FItemID From t_RP_ICItem t1 Where NOT (t2.FNumber NOT LIKE t1.FNumber +'.%') "
       "AND t2.FLevel -1 =t1.FLevel) FROM t_RP_ICItem t2 Where t2.FParentID = 0 And t2.FLevel > 1 ORDER BY 1",
       "SELECT FItemID, FParentID FROM t_RP_ICItem WHERE FLevel > 1 ORDER BY 1"},
  };
  for (const FixUp& fixUp : fixUps) {
    std::string expected = Rows(fixUp.oracle);
    ASSERT_EQ(expected.find("NULL"), std::string::npos) << "every row of the hierarchy has its parent";
    Exec(fixUp.update);
    EXPECT_EQ(Rows(fixUp.result), expected) << fixUp.update;
  }
  // b21.x found b_1 through the wildcard, numbers in capitals their parents in small letters.
  EXPECT_EQ(Rows("SELECT p.FNumber FROM t_Item c INNER JOIN t_Item p ON p.FItemID = c.FParentID WHERE c.FNumber = 'b21.x'"),
            "b_1");
  std::istringstream pairs(Rows("SELECT c.FNumber, p.FNumber FROM t_Item c INNER JOIN t_Item p ON p.FItemID = c.FParentID"));
  int caseDiffers = 0;
  for (std::string line; std::getline(pairs, line);) {
    size_t bar = line.find('|');
    std::string childPrefix = line.substr(0, line.rfind('.', bar));
    std::string parent = line.substr(bar + 1);
    if (childPrefix != parent && EqualsNoCase(childPrefix, parent)) ++caseDiffers;
  }
  EXPECT_GT(caseDiffers, 0) << "some child reaches its parent only without regard to case";
}

TEST_F(LikeSeekTest, FixUpWithSeveralCandidatesStillFailsWith512) {
  Exec("CREATE TABLE t_Item (FItemID int NOT NULL PRIMARY KEY, FNumber varchar(80) NOT NULL, FLevel smallint NOT NULL, "
       "FParentID int NULL DEFAULT 0) CREATE INDEX ix_t_Item_Number ON t_Item (FNumber)");
  Exec("INSERT INTO t_Item VALUES (1, 'a_1', 1, 0) INSERT INTO t_Item VALUES (2, 'ab1', 1, 0) "
       "INSERT INTO t_Item VALUES (3, 'ab1.5', 2, 0) INSERT INTO t_Item VALUES (4, 'zz.1', 2, 0)");
  const std::string update = "UPDATE t_Item SET FParentID = (SELECT FItemID From t_Item t1 Where t2.FNumber LIKE "
                             "t1.FNumber +'.%' AND t2.FLevel -1 =t1.FLevel) FROM t_Item t2 Where t2.FParentID = 0 "
                             "And t2.FLevel > 1";
  EXPECT_EQ(ErrorOf(update), 512);
  EXPECT_EQ(Rows("SELECT FParentID FROM t_Item WHERE FItemID = 3"), "0");
  Exec("DELETE FROM t_Item WHERE FItemID = 1");
  Exec(update);
  EXPECT_EQ(Rows("SELECT FItemID, FParentID FROM t_Item WHERE FLevel = 2 ORDER BY 1"), "3|2\n4|NULL");
}

}  // namespace
}  // namespace engine::testing
