// Whether accounts, items, item classes ... are referenced, over the catalogs of a new ledger.
#include "ledger_utils/object_in_use.h"

#include <map>

#include "ledger_fixture.h"
#include "platform/automation/error.h"
#include "services/messages.h"

namespace opvgl::testing {
namespace {

// ItemID -> FDescription of a result recordset.
std::map<int32_t, std::string> UsedOf(const ado::RecordsetPtr& pRows) {
  std::map<int32_t, std::string> used;
  if (!pRows || pRows->State() != ado::adStateOpen) return used;
  for (pRows->MoveFirst(); !pRows->Eof(); pRows->MoveNext()) {
    EXPECT_EQ(pRows->Value("FUsedFlag").ToLong(), 1);
    used[pRows->Value("ItemID").ToLong()] = pRows->Value("FDescription").ToString();
  }
  return used;
}

class ObjectInUseTest : public LedgerTest {
 protected:
  void SetUp() override {
    // 1001 with 1001.01 below it, both with entries; 1002 with 1002.01 below it, no entries;
    // 2202 unused.
    gl_.Exec("INSERT INTO t_Account (FAccountID, FNumber, FName, FParentID) VALUES "
             "(1, '1001', 'Cash', 0), (2, '1001.01', 'Petty cash', 1), (4, '1002', 'Bank', 0), "
             "(5, '1002.01', 'Bank A', 4), (3, '2202', 'Payables', 0)");
    gl_.Exec("SET IDENTITY_INSERT t_Voucher ON "
             "INSERT INTO t_Voucher (FVoucherID, FDate, FYear, FPeriod, FGroupID, FNumber) VALUES (1, '2026-01-05', 2026, 1, 1, 1) "
             "SET IDENTITY_INSERT t_Voucher OFF");
    gl_.Exec("INSERT INTO t_VoucherEntry (FVoucherID, FEntryID, FAccountID, FDC, FAmount) VALUES "
             "(1, 0, 1, 1, 10), (1, 1, 2, 0, 10)");
    // Department 10 is the department of employee 11; 11 is in an item combination; 12
    // (department) and 13 (material) are used nowhere in the ledger's own tables.
    gl_.Exec("SET IDENTITY_INSERT t_Item ON "
             "INSERT INTO t_Item (FItemID, FItemClassID, FNumber, FName) VALUES "
             "(10, 2, 'D1', 'Sales'), (11, 3, 'E1', 'Ann'), (12, 2, 'D2', 'Empty'), (13, 48, 'M1', 'Bolt') "
             "SET IDENTITY_INSERT t_Item OFF");
    gl_.Exec("INSERT INTO t_Emp (FItemID, FDepartmentID) VALUES (11, 10)");
    gl_.Exec("INSERT INTO t_ItemDetailV (FDetailID, FItemClassID, FItemID) VALUES (1, 3, 11)");
  }

  ado::RecordsetPtr Batch(int32_t lType, const std::vector<int32_t>& ids, int16_t iUpdate = 0) {
    return ObjectInUsedBatch(dataSource_, lType, ids, iUpdate);
  }
};

TEST_F(ObjectInUseTest, OneIdAnswersWhetherAndWhereItIsUsed) {
  struct Case {
    const char* name;
    int32_t type;
    int32_t id;
    bool used;
    const char* description;
  };
  const Case cases[] = {
      {"account_in_an_entry", kObjectAccount, 2, true, "凭证分录"},
      {"first_place_keeps_its_description", kObjectAccount, 1, true, "凭证分录"},
      {"parent_account", kObjectAccount, 4, true, "下级科目"},
      {"unused_account", kObjectAccount, 3, false, ""},
      {"currency_of_entries", kObjectCurrency, 1, true, "凭证分录"},
      {"unused_currency", kObjectCurrency, 2, false, ""},
      {"department_of_an_employee", kObjectItem, 10, true, "核算项目_Employees"},
      {"item_in_a_combination", kObjectItem, 11, true, "核算项目组合"},
      {"voucher_group", kObjectVoucherGroup, 1, true, "凭证"},
      {"type_without_places", 4711, 3, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ado::RecordsetPtr pRows;
    EXPECT_EQ(CheckObjectsInUse(dataSource_, c.type, c.id, pRows, 0), c.used);
    ASSERT_TRUE(pRows);
    ASSERT_EQ(pRows->State(), ado::adStateOpen);
    std::map<int32_t, std::string> expected;
    if (c.used) expected[c.id] = c.description;
    EXPECT_EQ(UsedOf(pRows), expected);
  }
}

TEST_F(ObjectInUseTest, BatchListsOnlyTheUsedIdsAndAnswersFalse) {
  ado::RecordsetPtr pRows;
  EXPECT_FALSE(CheckObjectsInUse(dataSource_, kObjectAccount, std::vector<int32_t>{3, 2, 5, 4}, pRows, 0));
  EXPECT_EQ(UsedOf(pRows), (std::map<int32_t, std::string>{{2, "凭证分录"}, {4, "下级科目"}}));

  struct Map : IIDMap {
    int32_t Count() const override { return 2; }
    int32_t IDs(int32_t lPosition) const override { return lPosition == 1 ? 3 : 1; }
  };
  EXPECT_FALSE(CheckObjectsInUse(dataSource_, kObjectAccount, Map(), pRows, 0));
  EXPECT_EQ(UsedOf(pRows), (std::map<int32_t, std::string>{{1, "凭证分录"}}));
}

TEST_F(ObjectInUseTest, UpdateFlagMarksEveryItemOfTheBatchInItsUseSign) {
  ado::RecordsetPtr pRows;
  EXPECT_FALSE(CheckObjectsInUse(dataSource_, kObjectItem, std::vector<int32_t>{10, 12}, pRows, 1));
  ASSERT_TRUE(pRows);
  EXPECT_TRUE(UsedOf(pRows).empty());
  EXPECT_EQ(gl_.Scalar("SELECT FUseSign FROM t_Item WHERE FItemID = 10").ToLong(), 1);
  EXPECT_EQ(gl_.Scalar("SELECT FUseSign FROM t_Item WHERE FItemID = 12").ToLong(), 2);
  EXPECT_EQ(gl_.Scalar("SELECT FUseSign FROM t_Item WHERE FItemID = 11").ToLong(), 0);
}

TEST_F(ObjectInUseTest, BatchWhoseFirstIdIsMissingTakesTheClassOfAnExistingOne) {
  // The class of 10 (departments) selects the employee table's department column.
  EXPECT_EQ(UsedOf(Batch(kObjectItem, {999, 10})), (std::map<int32_t, std::string>{{10, "核算项目_Employees"}}));
}

TEST_F(ObjectInUseTest, MissingObjectsAndEmptyBatchesAreRefused) {
  for (int32_t lType : {kObjectItem, kObjectItemClass, kObjectSubMessage}) {
    SCOPED_TRACE(lType);
    try {
      Batch(lType, {999});
      FAIL() << "no error";
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), kErrDataNotExist);
      EXPECT_EQ(e.Source(), "OPVGLItem.Globals.ObjectInUsedBatch");
      EXPECT_EQ(e.Description(), "当前数据不存在。");
    }
  }
  ado::RecordsetPtr pRows;
  try {
    CheckObjectsInUse(dataSource_, kObjectAccount, std::vector<int32_t>{}, pRows, 0);
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), kErrInvalidData);
    EXPECT_EQ(e.Source(), "OPVGLItem.Globals.CheckObjectsInUse");
  }
}

TEST_F(ObjectInUseTest, DescriptionWithAnApostropheComesBackAsRegistered) {
  gl_.Exec("CREATE TABLE t_Budget (FAccountID int NOT NULL)");
  gl_.Exec("INSERT INTO t_Budget VALUES (3)");
  gl_.Exec("INSERT INTO t_BASE_ObjectInUsed (FObjectType, FItemClassID, FTable, FColumn, FDescription) "
           "VALUES (0, 0, 't_Budget', 'FAccountID', 'Budget''s lines')");
  EXPECT_EQ(UsedOf(Batch(kObjectAccount, {3})), (std::map<int32_t, std::string>{{3, "Budget's lines"}}));
}

TEST_F(ObjectInUseTest, ItemClassesAreFoundInTheIndustrialBillFields) {
  gl_.Exec("INSERT INTO icClassType (FID, FName, FName_CHS, FName_ENG, FTableName, FPrimaryKey, FClassTypeKey) "
           "VALUES (1000, '采购订单', '采购订单', 'Purchase order', 'icBillHead', 'FInterID', 'FTranType')");
  gl_.Exec("INSERT INTO icClassTableInfo (FClassTypeID, FBillTypeID, FTableName, FFieldName, FLookupClassID) "
           "VALUES (1000, 1, 'icBillEntry', 'FItemID', 48)");
  EXPECT_EQ(UsedOf(Batch(kObjectItemClass, {48, 47})), (std::map<int32_t, std::string>{{48, "采购订单"}}));
  UseDsn(DsnOf(16, "ENG"));
  EXPECT_EQ(UsedOf(Batch(kObjectItemClass, {48})), (std::map<int32_t, std::string>{{48, "Purchase order"}}));
}

TEST_F(ObjectInUseTest, ItemsAreFoundInBillFieldsOfTheirClass) {
  gl_.Exec("SET IDENTITY_INSERT t_Item ON "
           "INSERT INTO t_Item (FItemID, FItemClassID, FNumber, FName) VALUES (14, 48, 'M2', 'Nut') "
           "SET IDENTITY_INSERT t_Item OFF");
  gl_.Exec("CREATE TABLE icBillHead (FInterID int NOT NULL, FTranType int NOT NULL)");
  gl_.Exec("CREATE TABLE icBillEntry (FInterID int NOT NULL, FItemID int NOT NULL)");
  gl_.Exec("INSERT INTO icBillHead VALUES (1, 1000), (2, 2000)");
  gl_.Exec("INSERT INTO icBillEntry VALUES (1, 13), (2, 14)");
  gl_.Exec("INSERT INTO icClassType (FID, FName, FName_CHS, FTableName, FPrimaryKey, FClassTypeKey) VALUES "
           "(1000, '采购订单', '采购订单', 'icBillHead', 'FInterID', 'FTranType')");
  gl_.Exec("INSERT INTO icClassTableInfo (FClassTypeID, FBillTypeID, FTableName, FFieldName, FLookupClassID) VALUES "
           "(1000, 1, 'icBillEntry', 'FItemID', 48)");
  // Bill 2 is of another class type: item 14 on it is not a use of the purchase order's field.
  EXPECT_EQ(UsedOf(Batch(kObjectItem, {13, 14})), (std::map<int32_t, std::string>{{13, "采购订单"}}));
}

TEST_F(ObjectInUseTest, LargeBatchMarksEveryUsedId) {
  std::vector<int32_t> ids;
  for (int32_t i = 1; i <= 5000; ++i) ids.push_back(i);
  const std::map<int32_t, std::string> used = UsedOf(Batch(kObjectAccount, ids));
  EXPECT_EQ(used, (std::map<int32_t, std::string>{{1, "凭证分录"}, {2, "凭证分录"}, {4, "下级科目"}}));
}

}  // namespace
}  // namespace opvgl::testing
