// The data access stand-in on a real GL database: who is restricted, and that its fragments,
// spliced into a statement, keep exactly the rows its rights tables mark visible.
#include <gtest/gtest.h>

#include "../support/gl_database.h"
#include "family/data_access/data_access.h"
#include "platform/automation/error.h"
#include "services/utility/item_list.h"
#include "services/utility/keyed_dictionary.h"

namespace family {
namespace {

using automation::ObjectPtr;
using automation::Variant;

// Each test gets its own GL database and utility classes. The constructor seeds clerk 20 (a member
// of group 30), another clerk 21, four accounts, currency 2 and three items. Item 1 has FDetail 0,
// and item 3 is of class 48.
class DataAccessTest : public ::testing::Test {
 protected:
  DataAccessTest() {
    opvgl::RegisterUtilityClasses();
    // Clerk 20 in group 30; accounts 1 to 4, currencies 1 and 2, items 1 (group) to 3.
    db_.Exec(
        "Insert Into t_User (FUserID, FName, FType) Values (20, 'clerk', 0) "
        "Insert Into t_User (FUserID, FName, FType) Values (21, 'other clerk', 0) "
        "Insert Into t_User (FUserID, FName, FType) Values (30, 'clerks', 1) "
        "Insert Into t_Group (FGroupID, FUserID) Values (30, 20) "
        "Insert Into t_Account (FAccountID, FNumber, FName) Values (1, '1001', 'Cash') "
        "Insert Into t_Account (FAccountID, FNumber, FName) Values (2, '1002', 'Bank') "
        "Insert Into t_Account (FAccountID, FNumber, FName) Values (3, '1122', 'Receivables') "
        "Insert Into t_Account (FAccountID, FNumber, FName) Values (4, '2202', 'Payables') "
        "Insert Into t_Currency (FCurrencyID, FNumber, FName) Values (2, 'USD', 'Dollar') "
        "Insert Into t_Item (FItemClassID, FNumber, FName, FDetail) Values (1, '01', 'North', 0) "
        "Insert Into t_Item (FItemClassID, FNumber, FName) Values (1, '01.01', 'Acme') "
        "Insert Into t_Item (FItemClassID, FNumber, FName) Values (48, 'M1', 'Bolt')");
  }

  std::string Dsn() const { return db_.Dsn(); }

  // Builds an ItemList of KeyedDictionary descriptors, one dictionary per inner vector. Each one
  // holds the given key/value pairs and is wrapped as a Variant object. This is the list shape
  // that GetRowAccessInfo2 and GetAccessDataSQL/GetAccessDataSQL2 take.
  static Variant List(std::vector<std::vector<std::pair<const char*, Variant>>> descriptors) {
    auto pList = std::make_shared<opvgl::ItemList>();
    for (const auto& entries : descriptors) {
      auto pDescriptor = std::make_shared<opvgl::KeyedDictionary>();
      for (const auto& [key, value] : entries) pDescriptor->SetValue(key, value);
      pList->Add(Variant(ObjectPtr(pDescriptor)));
    }
    return Variant(ObjectPtr(pList));
  }

  // Row access info always asks about t_Account only. Test 155 still finds currency rights in it,
  // so the info is not limited to the listed table.
  Variant Info(int32_t lUserID) {
    Variant vList = List({{{"Table", Variant("t_Account")}}});
    return access_.GetRowAccessInfo2(Dsn(), lUserID, vList);
  }

  // {From, Where} for one table of a statement.
  std::pair<std::string, std::string> Fragments(int32_t lUserID, const char* sTable,
                                                const char* sAlias, const char* sColumn,
                                                bool bJoin, const std::string& sGroup = "") {
    // The Group text is set on the info after GetRowAccessInfo2 returns and before the fragment
    // call. Per test 145, it adds rows matching that condition to the visible ones.
    Variant vInfo = Info(lUserID);
    if (!sGroup.empty()) {
      std::dynamic_pointer_cast<opvgl::KeyedDictionary>(vInfo.ToObject())
          ->SetValue("Group", Variant(sGroup));
    }
    Variant vList = List({{{"DataTable", Variant(sTable)},
                           {"DataTableAs", Variant(sAlias)},
                           {"DataCol", Variant(sColumn)}}});
    // bJoin picks between the two fragment builders. Tests 129 and 145 expect both to keep the
    // same rows.
    Variant vAnswer = bJoin ? access_.GetAccessDataSQL2(vList, vInfo)
                            : access_.GetAccessDataSQL(vList, vInfo);
    auto pAnswer = std::dynamic_pointer_cast<opvgl::KeyedDictionary>(vAnswer.ToObject());
    return {pAnswer->Value("From").ToString(), pAnswer->Value("Where").ToString()};
  }

  // The ids of sTable that a statement with the fragments keeps, in order.
  std::string Visible(const std::string& sSelect, const std::pair<std::string, std::string>& fragments,
                      const std::string& sOrder) {
    // The From fragment is appended right after sSelect, so sSelect must end with the table and
    // its alias. WHERE is added only when the Where fragment is non-empty. For example, "SELECT
    // a.FAccountID FROM t_Account a " plus empty fragments and order "1" gives every account in id
    // order.
    std::string sql = sSelect + fragments.first +
                      (fragments.second.empty() ? "" : " WHERE " + fragments.second) +
                      " ORDER BY " + sOrder;
    std::string ids;
    ado::RecordsetPtr rows = db_.Open()->Execute(sql);
    // Column 0 of each row is joined with commas. No rows gives "", one row gives "3", and three
    // rows give "1,3,4".
    for (; !rows->Eof(); rows->MoveNext()) ids += (ids.empty() ? "" : ",") + rows->Value(0).ToString();
    return ids;
  }

  testsupport::GlDatabase db_;
  DataAccessStandIn access_;
};

// The first two calls show that clerk 20 is unrestricted while no rights rows exist. User 16 stays
// unrestricted and gets empty fragments even with account and currency rows. The last call shows
// that user 16's rows do not restrict clerk 20.
TEST_F(DataAccessTest, UsersWithoutRowsAndAdministratorsAreNotRestricted) {
  EXPECT_FALSE(access_.IsUsed(Dsn(), 20, 4, Variant::Missing()));
  EXPECT_FALSE(access_.IsUsed(Dsn(), 20, 1, Variant(int32_t{0})));
  db_.Exec("Insert Into Access_t_Account (FUserID, FItemID, FDataAccessView) Values (16, 1, '0002')");
  db_.Exec("Insert Into Access_t_Currency (FUserID, FItemID, FDataAccessView) Values (16, 1, '0002')");
  EXPECT_FALSE(access_.IsUsed(Dsn(), 16, 4, Variant::Missing()));
  EXPECT_FALSE(access_.IsUsed(Dsn(), 16, 1, Variant(int32_t{0})));
  EXPECT_EQ(Fragments(16, "t_Account", "a", "FAccountID", false),
            (std::pair<std::string, std::string>{"", ""}));
  EXPECT_FALSE(access_.IsUsed(Dsn(), 20, 4, Variant::Missing()));
}

// The three flags are the expected results of IsUsed with (4, Missing), (1, 0) and (1, 48). A row
// of group 30 restricts its member 20, and a row of user 21 restricts nobody else. An account row
// sets only the first flag. Currency rows and items of class 1 set the second. Only item 3, of
// class 48, sets the third.
TEST_F(DataAccessTest, IsUsedFormsFollowTheRestrictedTables) {
  struct Case {
    const char* name;
    const char* rows;
    bool rights, objects, materials;
  } cases[] = {
      {"accounts_only", "Insert Into Access_t_Account (FUserID, FItemID) Values (20, 1)", true,
       false, false},
      {"currencies_of_the_group",
       "Insert Into Access_t_Currency (FUserID, FItemID) Values (30, 1)", true, true, false},
      {"items_of_another_class", "Insert Into Access_t_Item (FUserID, FItemID) Values (20, 2)",
       true, true, false},
      {"materials", "Insert Into Access_t_Item (FUserID, FItemID) Values (20, 3)", true, true,
       true},
      {"rows_of_another_user", "Insert Into Access_t_Account (FUserID, FItemID) Values (21, 1)",
       false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from empty rights tables; otherwise rows from earlier cases would pile up
    // and change the later expectations.
    db_.Exec("Delete From Access_t_Account Delete From Access_t_Currency Delete From Access_t_Item");
    db_.Exec(c.rows);
    EXPECT_EQ(access_.IsUsed(Dsn(), 20, 4, Variant::Missing()), c.rights);
    EXPECT_EQ(access_.IsUsed(Dsn(), 20, 1, Variant(int32_t{0})), c.objects);
    EXPECT_EQ(access_.IsUsed(Dsn(), 20, 1, Variant(int32_t{48})), c.materials);
    // The (2, 0) form stays unrestricted in every case.
    EXPECT_FALSE(access_.IsUsed(Dsn(), 20, 2, Variant(int32_t{0})));
  }
}

TEST_F(DataAccessTest, FragmentsKeepExactlyTheVisibleRowsInBothForms) {
  // Own rows show 1 and hide 2; the group shows 3; account 4 has no row: hidden.
  db_.Exec(
      "Insert Into Access_t_Account (FUserID, FItemID, FDataAccessView) Values (20, 1, '0002') "
      "Insert Into Access_t_Account (FUserID, FItemID, FDataAccessView) Values (20, 2, '0001') "
      "Insert Into Access_t_Account (FUserID, FItemID, FDataAccessView) Values (30, 3, '1113')");
  // The select ends with "t_Account a" so that the fragments for alias "a" attach to it.
  const std::string select = "SELECT a.FAccountID FROM t_Account a ";
  EXPECT_EQ(Visible(select, Fragments(20, "t_Account", "a", "FAccountID", false), "1"), "1,3");
  EXPECT_EQ(Visible(select, Fragments(20, "t_Account", "a", "FAccountID", true), "1"), "1,3");
  // Currencies are not restricted for the clerk: no fragment.
  EXPECT_EQ(Fragments(20, "t_Currency", "c", "FCurrencyID", false),
            (std::pair<std::string, std::string>{"", ""}));
  // The other clerk sees everything.
  EXPECT_EQ(Visible(select, Fragments(21, "t_Account", "a", "FAccountID", true), "1"), "1,2,3,4");
}

// Item 3 is granted directly, so without a Group only "3" stays. "i.FDetail=0" matches item 1,
// which then shows as well. Item 2 stays hidden in both forms.
TEST_F(DataAccessTest, GroupItemsStayVisibleWhenTheCallerMarksThem) {
  db_.Exec("Insert Into Access_t_Item (FUserID, FItemID, FDataAccessView) Values (20, 3, '0002')");
  const std::string select = "SELECT i.FItemID FROM t_Item i ";
  EXPECT_EQ(Visible(select, Fragments(20, "t_Item", "i", "FItemID", false), "1"), "3");
  EXPECT_EQ(Visible(select, Fragments(20, "t_Item", "i", "FItemID", false, "i.FDetail=0"), "1"),
            "1,3");
  EXPECT_EQ(Visible(select, Fragments(20, "t_Item", "i", "FItemID", true, "i.FDetail=0"), "1"),
            "1,3");
}

// "T_CURRENCY" is found although the row was given to group 30 and the name is in upper case. So
// Lookup ignores case and counts the clerk's group. t_Account has no rows in this test, so it is
// not found.
TEST_F(DataAccessTest, InfoCarriesLookupUuidAndGroup) {
  db_.Exec("Insert Into Access_t_Currency (FUserID, FItemID) Values (30, 2)");
  auto pInfo = std::dynamic_pointer_cast<opvgl::KeyedDictionary>(Info(20).ToObject());
  ASSERT_TRUE(pInfo);
  std::vector<Variant> args{Variant("T_CURRENCY")};
  EXPECT_EQ(pInfo->Value("AccessInfo").ToObject()->InvokeByName("Lookup", args), Variant(true));
  args = {Variant("t_Account")};
  EXPECT_EQ(pInfo->Value("AccessInfo").ToObject()->InvokeByName("Lookup", args), Variant(false));
  EXPECT_EQ(pInfo->Value("AccessUUID").ToString().size(), 32u);
  EXPECT_EQ(pInfo->Value("Group"), Variant(""));
}

TEST_F(DataAccessTest, MalformedDescriptorsAreRefused) {
  db_.Exec("Insert Into Access_t_Account (FUserID, FItemID) Values (20, 1)");
  // Returns the Number of the automation::Error that the call raises, or 0 when it completes.
  // Other exception types pass through.
  auto numberOf = [](auto call) {
    try {
      call();
    } catch (const automation::Error& e) {
      return e.Number();
    }
    return 0;
  };
  // The hexadecimal literal is above INT32_MAX, so the cast gives the negative int32_t that
  // Number() returns.
  const int32_t invalid = static_cast<int32_t>(0x80044047);
  // An alias carrying a statement separator, a column carrying a parenthesis and comment marker,
  // and a descriptor without a Table key all raise that same number. A table name with a quote
  // raises nothing.
  EXPECT_EQ(numberOf([&] { Fragments(20, "t_Account", "a; DROP TABLE t_Account", "FAccountID", false); }),
            invalid);
  EXPECT_EQ(numberOf([&] { Fragments(20, "t_Account", "a", "FAccountID)--", true); }), invalid);
  EXPECT_EQ(numberOf([&] {
              Variant vList = List({{{"Other", Variant(1)}}});
              access_.GetRowAccessInfo2(Dsn(), 20, vList);
            }),
            invalid);
  // A table the service does not know is never restricted, whatever its name.
  EXPECT_EQ(Fragments(20, "t_Account'--", "a", "FAccountID", false),
            (std::pair<std::string, std::string>{"", ""}));
}

}  // namespace
}  // namespace family
