// Item and item class rights, and row sources restricted by the data access stand-in (or by a
// fake service where a test needs answers the stand-in never gives).
#include "ledger_utils/access_rights.h"

#include "../support/fake_security.h"
#include "family/data_access/data_access.h"
#include "ledger_fixture.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/automation/text.h"
#include "services/messages.h"

namespace opvgl::testing {
namespace {

using automation::ObjectPtr;
using automation::Variant;

// A data access service that restricts t_Account and answers fixed From and Where texts.
class FakeAccessInfo : public opvbase::AccessInfo {
 public:
  bool Lookup(const std::string& sTable) override { return automation::EqualsNoCase(sTable, "t_Account"); }
  Variant InvokeByName(const std::string& name, std::vector<Variant>& args) override {
    if (automation::EqualsNoCase(name, "Lookup")) return Variant(Lookup(args.at(0).ToString()));
    return Object::InvokeByName(name, args);
  }
};

class FakeDataAccess : public opvbase::DataAccess {
 public:
  static inline std::string from, where;
  bool IsUsed(const std::string&, int32_t, int32_t, const Variant&) override { return true; }
  Variant GetRowAccessInfo2(const std::string&, int32_t, Variant&) override {
    auto info = std::make_shared<KeyedDictionary>();
    info->SetObject("AccessInfo", std::make_shared<FakeAccessInfo>());
    return Variant(ObjectPtr(info));
  }
  Variant GetAccessDataSQL(Variant&, Variant&) override {
    auto answer = std::make_shared<KeyedDictionary>();
    answer->SetValue("From", Variant(from));
    answer->SetValue("Where", Variant(where));
    return Variant(ObjectPtr(answer));
  }
  Variant GetAccessDataSQL2(Variant& list, Variant& info) override { return GetAccessDataSQL(list, info); }
};

class AccessRightsTest : public LedgerTest {
 protected:
  void SetUp() override {
    family::RegisterDataAccess();
    if (gl_.Scalar("select count(*) from syscolumns where name = 'FDelete' and id = OBJECT_ID('t_Account')").ToLong() == 0) {
      gl_.Exec("ALTER TABLE t_Account ADD FDelete smallint NOT NULL DEFAULT 0");
    }
    gl_.Exec("INSERT INTO t_User (FUserID, FName, FType) VALUES (20, 'clerk', 0), (30, 'Accounting', 1)");
    gl_.Exec("INSERT INTO t_Group (FGroupID, FUserID) VALUES (30, 20)");
    gl_.Exec("INSERT INTO t_Account (FAccountID, FNumber, FName, FDetailID) VALUES "
             "(1, '1001', 'Cash', 5), (2, '1002', 'Bank', 6), (3, '1003', 'Old', 0)");
    gl_.Exec("UPDATE t_Account SET FDelete = 1 WHERE FAccountID = 3");
    gl_.Exec("SET IDENTITY_INSERT t_Item ON "
             "INSERT INTO t_Item (FItemID, FItemClassID, FNumber, FName) VALUES "
             "(11, 1, '01', 'Acme'), (12, 1, '02', 'Bolt'), (13, 2, '03', 'Sales') "
             "SET IDENTITY_INSERT t_Item OFF");
    gl_.Exec("INSERT INTO t_ItemDetailV (FDetailID, FItemClassID, FItemID) VALUES (5, 1, 11), (5, 2, 13), (6, 1, 12)");
    UseDsn(DsnOf(20, "CHS"));
  }

  std::string Ids(const std::string& sql) const {
    std::string text;
    for (ado::RecordsetPtr rows = gl_.Open()->Execute(sql); !rows->Eof(); rows->MoveNext()) {
      text += (text.empty() ? "" : ",") + rows->Value(0).ToString();
    }
    return text;
  }

  testsupport::ScopedFakeSecurity security_;
};

TEST_F(AccessRightsTest, ItemUsedRightMasks) {
  gl_.Exec("INSERT INTO t_ItemUsedRight (FTypeID, FUserID, FItemID, FRightValue) VALUES "
           "(1, 20, 11, 6), (1, 30, 12, 1), (2, 99, 11, 7)");
  struct Case {
    const char* name;
    bool administrator;
    int32_t type, mask, item;
    bool expected;
  };
  const Case cases[] = {
      {"administrator_gets_false", true, 1, 2, 11, false},
      {"mask_2_within_6", false, 1, 2, 11, true},
      {"mask_3_not_within_6", false, 1, 3, 11, false},
      {"mask_6_within_6", false, 1, 6, 11, true},
      {"right_of_a_group", false, 1, 1, 12, true},
      {"no_row", false, 1, 1, 13, false},
      {"row_of_another_user", false, 2, 1, 11, false},
  };
  for (const Case& c : cases) {
    testsupport::FakeSecurity::administrator = c.administrator;
    EXPECT_EQ(HasItemUsedRight(dataSource_, c.type, c.mask, c.item), c.expected) << c.name;
  }
  testsupport::FakeSecurity::administrator = false;
}

TEST_F(AccessRightsTest, ParentItemRight) {
  gl_.Exec("INSERT INTO t_UserItemClassRight (FUserID, FItemClassID, FUserItemClassRight) VALUES (20, 1, 5)");
  EXPECT_EQ(CheckParentItemRight(dataSource_, 20, 1), 5);
  EXPECT_EQ(CheckParentItemRight(dataSource_, 20, 2), 0);
  EXPECT_EQ(CheckParentItemRight(dataSource_, 21, 1), 0);
  for (const char* language : {"CHS", "ENG"}) {
    UseDsn(DsnOf(20, language));
    try {
      CheckParentItemRight(dataSource_, 20, std::nullopt);
      ADD_FAILURE() << "no item class accepted";
    } catch (const automation::Error& error) {
      EXPECT_EQ(error.Number(), 5);
      EXPECT_EQ(error.Source(), "OPVGLImport.Globals.CheckParentItemRight");
      EXPECT_EQ(error.Description(), std::string(language) == "CHS" ? "缺少Item Class 参数。"
                                                                   : "The Item Class parameter is missing.");
    }
  }
}

TEST_F(AccessRightsTest, AccountSourceWithoutRowAccessControl) {
  EXPECT_EQ(AccountAccessSource(dataSource_, true, 1, false),
            std::string("(Select * ") + " FROM t_Account " + " where FDelete=0 " + " ) ");
  EXPECT_EQ(AccountAccessSource(dataSource_, false, 1, true), "(Select FAccountID  FROM t_Account  ) ");
  EXPECT_EQ(Ids("select FAccountID from " + AccountAccessSource(dataSource_, false, 1, false) +
                " x order by FAccountID"), "1,2");
}

TEST_F(AccessRightsTest, AccountSourceWithRowAccessControl) {
  gl_.Exec("INSERT INTO Access_t_Account (FUserID, FItemID, FDataAccessView) VALUES (20, 1, '0002'), (20, 3, '0002')");
  const std::string source = AccountAccessSource(dataSource_, false, 1, false);
  EXPECT_EQ(source.rfind("(Select FAccountID  FROM t_Account  Where t_account.FAccountID IN (", 0), 0u) << source;
  EXPECT_NE(source.find(" AND t_account.FDelete=0  ) "), std::string::npos) << source;
  EXPECT_EQ(Ids("select FAccountID from " + source + " x order by FAccountID"), "1");
  EXPECT_EQ(Ids("select FAccountID from " + AccountAccessSource(dataSource_, false, 2, true) +
                " x order by FAccountID"), "1,3");
}

TEST_F(AccessRightsTest, AccountSourceTakesTheServicesTextsAsTheyCome) {
  automation::ScopedRegistration fake(opvbase::kDataAccessProgId,
                                      [] { return ObjectPtr(std::make_shared<FakeDataAccess>()); });
  struct Case {
    const char* name;
    const char* from;
    const char* where;
    bool includeDeleted;
    const char* expected;
  };
  const Case cases[] = {
      {"join_and_condition", "INNER JOIN r ON r.FID=t_account.FAccountID ", "r.FSee=1", false,
       "(Select *  FROM t_Account  INNER JOIN r ON r.FID=t_account.FAccountID Where r.FSee=1 AND "
       "t_account.FDelete=0  ) "},
      {"join_and_condition_with_deleted", "INNER JOIN r ON 1=1 ", "r.FSee=1", true,
       "(Select *  FROM t_Account  INNER JOIN r ON 1=1 Where r.FSee=1 ) "},
      {"empty_answer_adds_nothing_not_even_fdelete", "", "", false, "(Select *  FROM t_Account  ) "},
      {"condition_without_join_is_obeyed", "", "t_account.FAccountID=1", false,
       "(Select *  FROM t_Account  Where t_account.FAccountID=1 AND t_account.FDelete=0  ) "},
  };
  for (const Case& c : cases) {
    FakeDataAccess::from = c.from;
    FakeDataAccess::where = c.where;
    EXPECT_EQ(AccountAccessSource(dataSource_, true, 1, c.includeDeleted), c.expected) << c.name;
  }
}

TEST_F(AccessRightsTest, ItemSource) {
  EXPECT_EQ(ItemAccessSource(dataSource_, 1, true, nullptr), "(Select z.*  FROM t_item z  ) ");
  EXPECT_EQ(Ids("select FItemID from " + ItemAccessSource(dataSource_, 1, false, nullptr) + " x order by FItemID"),
            "11,12,13") << "without row access control every class";
  gl_.Exec("INSERT INTO Access_t_Item (FUserID, FItemID, FDataAccessView) VALUES (20, 11, '0002'), (20, 13, '0002')");
  const std::string source = ItemAccessSource(dataSource_, 1, false, nullptr);
  EXPECT_NE(source.find(" AND z.FItemClassID=1 ) "), std::string::npos) << source;
  EXPECT_EQ(Ids("select FItemID from " + source + " x order by FItemID"), "11");
}

TEST_F(AccessRightsTest, DetailConditionKeepsDetailsWhoseItemsAreAllVisible) {
  const std::string dsn = DsnOf(20, "CHS");
  EXPECT_EQ(Ids("select FAccountID from t_Account a where FDetailID > 0 and" +
                DetailAccessCondition(dsn, 20, "a") + " order by FAccountID"), "1,2");
  gl_.Exec("INSERT INTO Access_t_Item (FUserID, FItemID, FDataAccessView) VALUES (20, 11, '0002'), (20, 13, '0002')");
  EXPECT_EQ(Ids("select FAccountID from t_Account a where FDetailID > 0 and" +
                DetailAccessCondition(dsn, 20, "a") + " order by FAccountID"), "1");
  try {
    DetailAccessCondition(dsn, 20, "a.FDetailID) OR (1=1");
    ADD_FAILURE() << "alias pasted";
  } catch (const automation::Error& error) {
    EXPECT_EQ(error.Number(), kErrInvalidData);
  }
}

TEST_F(AccessRightsTest, SubSysInfo) {
  const std::string dsn = DsnOf(20, "CHS");
  EXPECT_EQ(GetSubSysInfo(dataSource_, dsn, 4, 0, "t_Account", "v", "FAccountID", nullptr), nullptr)
      << "no rights in force";
  gl_.Exec("INSERT INTO Access_t_Account (FUserID, FItemID, FDataAccessView) VALUES (20, 2, '0002')");
  KeyedDictionaryPtr answer = GetSubSysInfo(dataSource_, dsn, 4, 0, "t_Account", "v", "FAccountID", nullptr);
  ASSERT_NE(answer, nullptr);
  const std::string where = answer->Value("Where").ToString();
  EXPECT_EQ(where.rfind("v.FAccountID IN (", 0), 0u) << where;
  EXPECT_EQ(Ids("select FAccountID from t_Account v where " + where), "2");

  auto options = std::make_shared<KeyedDictionary>();
  options->SetValue("AuthedUser", Variant(int32_t{20}));
  EXPECT_NE(GetSubSysInfo(dataSource_, dsn, 3, 0, "t_Account", "v", "FAccountID", options), nullptr)
      << "an authorised user skips the IsUsed test";
  EXPECT_EQ(GetSubSysInfo(dataSource_, dsn, 1, 1, "", "v", "FItemID", options), nullptr) << "t_Item1 is not controlled";
  try {
    GetSubSysInfo(dataSource_, dsn, 4, 0, "t_Account", "v;x", "FAccountID", nullptr);
    ADD_FAILURE() << "bad alias accepted";
  } catch (const automation::Error& error) {
    EXPECT_EQ(error.Number(), kErrInvalidData);
    EXPECT_EQ(error.Source(), "OPVGLItem.ItemInfo:GetSubSysInfo");
  }
}

TEST(IsUserClassTest, OutsideTheSystemRanges) {
  const std::pair<int32_t, bool> cases[] = {{0, true},     {-1, true},    {1, false},   {18, false},
                                            {19, true},    {1999, true},  {2000, false}, {2999, false},
                                            {3000, true}};
  for (const auto& [id, expected] : cases) EXPECT_EQ(IsUserClass(id), expected) << id;
}

}  // namespace
}  // namespace opvgl::testing
