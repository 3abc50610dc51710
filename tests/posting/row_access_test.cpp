// Row access fragments over the data access stand-in on a real GL database, and over a fake
// component for the answers the stand-in never gives.
#include <gtest/gtest.h>

#include "../support/gl_database.h"
#include "family/data_access/data_access.h"
#include "interfaces/data_access.h"
#include "platform/automation/registry.h"
#include "posting/row_access.h"

namespace opvgl::posting {
namespace {

using automation::ObjectPtr;
using automation::Variant;

class RowAccessTest : public ::testing::Test {
 protected:
  RowAccessTest() {
    family::RegisterDataAccess();
    db_.Exec(
        "Insert Into t_User (FUserID, FName, FType) Values (20, 'clerk', 0) "
        "Insert Into t_Account (FAccountID, FNumber, FName) Values (1, '1001', 'Cash') "
        "Insert Into t_Account (FAccountID, FNumber, FName) Values (2, '1002', 'Bank') "
        "Insert Into t_Currency (FCurrencyID, FNumber, FName) Values (2, 'USD', 'Dollar') "
        "Insert Into t_Item (FItemClassID, FNumber, FName, FDetail) Values (1, '01', 'North', 0) "
        "Insert Into t_Item (FItemClassID, FNumber, FName) Values (1, '01.01', 'Acme') "
        "Insert Into t_Item (FItemClassID, FNumber, FName) Values (1, '01.02', 'Zenith')");
  }

  // The ids a query keeps under a Where text.
  std::string Ids(const std::string& sSelect, const std::string& sFrom, const std::string& sWhere) {
    std::string ids;
    ado::RecordsetPtr rows = db_.Open()->Execute(
        sSelect + sFrom + (sWhere.empty() ? "" : " WHERE " + sWhere) + " ORDER BY 1");
    for (; !rows->Eof(); rows->MoveNext()) ids += (ids.empty() ? "" : ",") + rows->Value(0).ToString();
    return ids;
  }

  testsupport::GlDatabase db_;
};

TEST_F(RowAccessTest, RightsNotInForceGiveNoFragmentAndFreshFrom) {
  std::string from = "stale text of an earlier fragment";
  EXPECT_EQ(GetObjectAccessSQL(db_.Dsn(), 20, 1, "t_Currency", "FCurrencyID", from, 0, "c", nullptr), "");
  EXPECT_EQ(from, "");
  from = "stale";
  EXPECT_EQ(GetAccountAccessByClass(db_.Dsn(), 20, 1, from, "a", 0), " a.FDelete=0 ");
  EXPECT_EQ(from, "");
  EXPECT_EQ(GetAccountAccessByClass(db_.Dsn(), 20, 1, from, "a", -1), "");
  EXPECT_EQ(GetAccountAccessByTable(db_.Dsn(), 20, 2, from, "acct", 1), " acct.FDelete=0 ");
}

TEST_F(RowAccessTest, AccountFragmentsKeepTheVisibleAccounts) {
  db_.Exec("Insert Into Access_t_Account (FUserID, FItemID, FDataAccessView) Values (20, 2, '0002')");
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    std::string from = "stale";
    std::string where = GetAccountAccessByTable(db_.Dsn(), 20, mode, from, "a", -1);
    EXPECT_EQ(Ids("SELECT a.FAccountID FROM t_Account a ", from, where), "2");
    from = "stale";
    where = GetAccountAccessByClass(db_.Dsn(), 20, mode, from, "a", -1);
    EXPECT_EQ(Ids("SELECT a.FAccountID FROM t_Account a ", from, where), "2");
    // Not raw: the deleted-account test follows the rights condition.
    std::string notRaw = GetAccountAccessByClass(db_.Dsn(), 20, mode, from, "a", 0);
    EXPECT_EQ(notRaw, where + " AND  a.FDelete=0 ");
    // Currencies are not restricted: the From of the account fragment does not survive.
    EXPECT_EQ(GetObjectAccessSQL(db_.Dsn(), 20, mode, "t_Currency", "FCurrencyID", from, 0, "c", nullptr), "");
    EXPECT_EQ(from, "");
  }
}

TEST_F(RowAccessTest, ItemFragmentsLeaveGroupItemsVisible) {
  db_.Exec("Insert Into Access_t_Item (FUserID, FItemID, FDataAccessView) Values (20, 3, '0002')");
  for (int32_t mode : {1, 2}) {
    SCOPED_TRACE(mode);
    std::string from;
    std::string where = GetObjectAccessSQL(db_.Dsn(), 20, mode, "t_Item", "FItemID", from, 0, "i", nullptr);
    EXPECT_NE(where.find("i.FDetail=0"), std::string::npos) << where;
    EXPECT_EQ(Ids("SELECT i.FItemID FROM t_Item i ", from, where), "1,3");
  }
  // Through the caller's dictionary of item classes, which names the table to filter.
  auto classes = std::make_shared<KeyedDictionary>();
  classes->SetValue("1", Variant(int32_t{1}));
  classes->SetValue("AccessTable", Variant("t_Item"));
  std::string from;
  std::string where = GetObjectAccessSQL(db_.Dsn(), 20, 1, "t_Item", "FItemID", from, 0, "", classes);
  EXPECT_EQ(Ids("SELECT t_Item.FItemID FROM t_Item ", from, where), "1,3");
}

// A component that has rights in force but no rights information to give.
class NoInfoDataAccess : public opvbase::DataAccess {
 public:
  bool IsUsed(const std::string&, int32_t, int32_t, const Variant&) override { return true; }
  Variant GetRowAccessInfo2(const std::string&, int32_t, Variant&) override {
    auto info = std::make_shared<KeyedDictionary>();
    info->SetValue("AccessInfo", Variant(false));
    return Variant(ObjectPtr(info));
  }
  Variant GetAccessDataSQL(Variant&, Variant&) override { return Answer(); }
  Variant GetAccessDataSQL2(Variant&, Variant&) override { return Answer(); }

 private:
  static Variant Answer() {
    auto answer = std::make_shared<KeyedDictionary>();
    answer->SetValue("From", Variant(" INNER JOIN x ON 1=1 "));
    answer->SetValue("Where", Variant("1=1"));
    return Variant(ObjectPtr(answer));
  }
};

TEST_F(RowAccessTest, NoAccessInfoGivesNoFragmentAndNoStaleFrom) {
  automation::ScopedRegistration fake(opvbase::kDataAccessProgId,
                                      [] { return ObjectPtr(std::make_shared<NoInfoDataAccess>()); });
  std::string from = " INNER JOIN earlier ON 1=1 ";
  EXPECT_EQ(GetObjectAccessSQL("dsn", 20, 1, "t_Currency", "FCurrencyID", from, 0, "c", nullptr), "");
  EXPECT_EQ(from, "");
}

TEST_F(RowAccessTest, MissingComponentRaises429) {
  automation::ScopedRegistration none(opvbase::kDataAccessProgId, [] { return ObjectPtr(); });
  std::string from;
  try {
    GetObjectAccessSQL(db_.Dsn(), 20, 1, "t_Currency", "FCurrencyID", from, 0, "c", nullptr);
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), 429);
  }
}

}  // namespace
}  // namespace opvgl::posting
