// Entries remapped to the item combinations of their accounts, and combinations found or made.
#include "posting/entry_details.h"

#include <gtest/gtest.h>

#include <map>

#include "ledger_fixture.h"
#include "platform/automation/error.h"

namespace opvgl::posting {
namespace {

using posting_test::Entry;
using posting_test::Ledger;

class EntryDetailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ledgers add a column to t_ItemDetail for every item class they use.
    ledger.Exec("ALTER TABLE t_ItemDetail ADD F5 int NOT NULL DEFAULT 0");
    ledger.MakeEntryTable("#E");
  }

  // A combination of t_ItemDetail with its t_ItemDetailV rows; an account's class list uses
  // item -1 for "any item of the class".
  int32_t Combination(const std::map<int32_t, int32_t>& items) {
    std::string sColumns = "FDetailCount";
    std::string sValues = std::to_string(items.size());
    for (const auto& [lClass, lItem] : items) {
      sColumns += ",F" + std::to_string(lClass);
      sValues += "," + std::to_string(lItem);
    }
    ledger.Exec("INSERT INTO t_ItemDetail (" + sColumns + ") VALUES (" + sValues + ")");
    const int32_t lID = std::stoi(ledger.Text("SELECT MAX(FDetailID) FROM t_ItemDetail"));
    for (const auto& [lClass, lItem] : items) {
      ledger.Exec("INSERT INTO t_ItemDetailV (FDetailID, FItemClassID, FItemID) VALUES (" +
                  std::to_string(lID) + "," + std::to_string(lClass) + "," + std::to_string(lItem) +
                  ")");
    }
    return lID;
  }
  // The id of the combination that has exactly these items, or "none".
  std::string Find(const std::map<int32_t, int32_t>& items) {
    std::string sWhere = "FDetailCount = " + std::to_string(items.size());
    for (const auto& [lClass, lItem] : items)
      sWhere += " AND F" + std::to_string(lClass) + " = " + std::to_string(lItem);
    const std::string sID = ledger.Text("SELECT FDetailID FROM t_ItemDetail WHERE " + sWhere);
    return sID.empty() ? "none" : sID;
  }
  void AddEntry(int32_t lAccountID, int32_t lDetailID) {
    ledger.AddEntry("#E", {.lAccountID = lAccountID, .lDetailID = lDetailID});
  }
  std::string DetailOf(int32_t lAccountID) {
    return ledger.Text("SELECT DISTINCT FDetailID FROM #E WHERE FAccountID = " +
                       std::to_string(lAccountID));
  }

  Ledger ledger;
};

TEST_F(EntryDetailsTest, AccountWithoutItemClassesGetsZero) {
  const int32_t lEntry = Combination({{2, 15}});
  ledger.AddAccount(1, "1001", true, 100, false, 0);
  AddEntry(1, lEntry);
  AddEntry(1, 0);
  MapEntryDetails(ledger.cn, "#E");
  EXPECT_EQ(DetailOf(1), "0");
}

TEST_F(EntryDetailsTest, CombinationWithAsManyClassesAsTheAccountKeepsItsID) {
  ledger.AddAccount(1, "1001", true, 100, false, Combination({{2, -1}, {5, -1}}));
  const int32_t lEntry = Combination({{2, 15}, {5, 9}});
  AddEntry(1, lEntry);
  MapEntryDetails(ledger.cn, "#E");
  EXPECT_EQ(DetailOf(1), std::to_string(lEntry));
}

// Items of classes 2, 3 and 5 on an account kept by 2 and 5: the combination (F2, F5), created
// in t_ItemDetail and t_ItemDetailV, then reused.
TEST_F(EntryDetailsTest, ExtraClassesAreDroppedAndTheCombinationIsCreated) {
  ledger.AddAccount(1, "1001", true, 100, false, Combination({{2, -1}, {5, -1}}));
  ledger.AddAccount(2, "1002", true, 100, false, Combination({{2, -1}, {5, -1}}));
  AddEntry(1, Combination({{2, 15}, {3, 7}, {5, 9}}));
  ASSERT_EQ(Find({{2, 15}, {5, 9}}), "none");

  MapEntryDetails(ledger.cn, "#E");

  const std::string sCreated = Find({{2, 15}, {5, 9}});
  ASSERT_NE(sCreated, "none");
  EXPECT_EQ(DetailOf(1), sCreated);
  EXPECT_EQ(ledger.Text("SELECT FItemClassID, FItemID FROM t_ItemDetailV WHERE FDetailID = " +
                        sCreated + " ORDER BY FItemClassID"),
            "2|15\n5|9");

  AddEntry(2, Combination({{2, 15}, {3, 8}, {5, 9}}));
  const std::string sCount = ledger.Text("SELECT COUNT(*) FROM t_ItemDetail");
  MapEntryDetails(ledger.cn, "#E");
  EXPECT_EQ(DetailOf(2), sCreated);
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM t_ItemDetail"), sCount);
  EXPECT_EQ(ledger.Text("SELECT OBJECT_ID('tempdb..#Detail')"), "NULL");
}

// Two accounts kept by different classes share one entry combination: each gets the items of
// its own classes (read in combination, class and item order the rows of the two accounts
// interleave).
TEST_F(EntryDetailsTest, AccountsSharingAnEntryCombinationAreMappedApart) {
  ledger.AddAccount(1, "1001", true, 100, false, Combination({{2, -1}, {5, -1}}));
  ledger.AddAccount(2, "1002", true, 100, false, Combination({{3, -1}, {5, -1}}));
  ledger.AddAccount(3, "1003", true, 100, false, Combination({{2, -1}, {3, -1}}));
  const int32_t lEntry = Combination({{2, 15}, {3, 7}, {5, 9}});
  for (int32_t lAccountID : {1, 2, 3}) AddEntry(lAccountID, lEntry);

  MapEntryDetails(ledger.cn, "#E");

  EXPECT_EQ(DetailOf(1), Find({{2, 15}, {5, 9}}));
  EXPECT_EQ(DetailOf(2), Find({{3, 7}, {5, 9}}));
  EXPECT_EQ(DetailOf(3), Find({{2, 15}, {3, 7}}));
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM #E WHERE FDetailID <= 0"), "0");
}

// An entry that lacks some of its account's classes gets the combination of those it has; one
// that has none of them gets the empty combination 0. No entry is left at -1.
TEST_F(EntryDetailsTest, IncompleteEntriesGetTheClassesTheyHave) {
  ledger.AddAccount(1, "1001", true, 100, false, Combination({{2, -1}, {3, -1}, {5, -1}}));
  ledger.AddAccount(2, "1002", true, 100, false, Combination({{2, -1}, {5, -1}}));
  ledger.AddAccount(3, "1003", true, 100, false, Combination({{2, -1}, {3, -1}, {5, -1}}));
  AddEntry(1, Combination({{2, 15}, {5, 9}}));
  AddEntry(2, Combination({{3, 7}}));
  AddEntry(3, Combination({{2, 16}, {48, 4}}));

  MapEntryDetails(ledger.cn, "#E");

  EXPECT_EQ(DetailOf(1), Find({{2, 15}, {5, 9}}));
  EXPECT_EQ(DetailOf(2), "0");
  EXPECT_EQ(DetailOf(3), Find({{2, 16}}));
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM #E WHERE FDetailID = -1"), "0");
}

TEST_F(EntryDetailsTest, TheRealEntryTableIsNeverRewritten) {
  ledger.AddAccount(1, "1001", true, 100, false, 0);
  const int32_t lEntry = Combination({{2, 15}});
  ledger.Exec(
      "INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FDetailID, FDC) VALUES (1, 1, 1, " +
      std::to_string(lEntry) + ", 1)");
  for (const char* sName : {"t_VoucherEntry", " T_VOUCHERENTRY  "}) {
    MapEntryDetails(ledger.cn, sName);
    EXPECT_EQ(ledger.Text("SELECT FDetailID FROM t_VoucherEntry"), std::to_string(lEntry)) << sName;
  }
}

TEST_F(EntryDetailsTest, GetItemDetailFindsCreatesOrAnswersZero) {
  // Count 0: no query at all (there is neither a connection nor a data source to open one).
  ado::ConnectionPtr none;
  EXPECT_EQ(GetItemDetail(nullptr, {{2, 15}}, 0, true, none), 0);
  EXPECT_EQ(none, nullptr);

  ado::ConnectionPtr cn = ledger.cn;
  const std::string sCount = ledger.Text("SELECT COUNT(*) FROM t_ItemDetail");
  EXPECT_EQ(GetItemDetail(nullptr, {{2, 15}, {3, 7}}, 2, false, cn), 0);
  EXPECT_EQ(ledger.Text("SELECT COUNT(*) FROM t_ItemDetail"), sCount);

  // An existing combination without t_ItemDetailV rows gets them and keeps its id.
  ledger.Exec("INSERT INTO t_ItemDetail (FDetailCount, F2, F3) VALUES (2, 15, 7)");
  const std::string sExisting = Find({{2, 15}, {3, 7}});
  EXPECT_EQ(std::to_string(GetItemDetail(nullptr, {{2, 15}, {3, 7}}, 2, false, cn)), sExisting);
  EXPECT_EQ(ledger.Text("SELECT FItemClassID, FItemID FROM t_ItemDetailV WHERE FDetailID = " +
                        sExisting + " ORDER BY FItemClassID"),
            "2|15\n3|7");

  // Items with id 0 are left out; only the first lCount elements are looked at, also for the
  // t_ItemDetailV rows.
  const int32_t lCreated = GetItemDetail(nullptr, {{2, 15}, {3, 0}, {5, 9}, {48, 4}}, 3, true, cn);
  EXPECT_EQ(std::to_string(lCreated), Find({{2, 15}, {5, 9}}));
  EXPECT_EQ(ledger.Text("SELECT FItemClassID, FItemID FROM t_ItemDetailV WHERE FDetailID = " +
                        std::to_string(lCreated) + " ORDER BY FItemClassID"),
            "2|15\n5|9");

  EXPECT_THROW(GetItemDetail(nullptr, {{2, 15}}, 2, true, cn), automation::Error);
}

}  // namespace
}  // namespace opvgl::posting
