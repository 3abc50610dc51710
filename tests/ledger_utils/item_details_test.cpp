// Items of item details with their display texts, and the item classes details use.
#include "ledger_utils/item_details.h"

#include <algorithm>
#include <vector>

#include "ledger_fixture.h"
#include "platform/automation/error.h"
#include "services/messages.h"

namespace opvgl::testing {
namespace {

using automation::Variant;

class ItemDetailsTest : public LedgerTest {
 protected:
  void SetUp() override {
    gl_.Exec("UPDATE t_ItemClass SET FName_ENG = 'Eng ' + FName");
    gl_.Exec("SET IDENTITY_INSERT t_Item ON "
             "INSERT INTO t_Item (FItemID, FItemClassID, FNumber, FName) VALUES "
             "(11, 1, '01', 'Acme'), (12, 2, '02', 'Sales'), (13, 1, '03', ''), (14, 47, '04', 'Supplier'), "
             "(15, 48, '05', 'Steel') "
             "SET IDENTITY_INSERT t_Item OFF");
    gl_.Exec("INSERT INTO t_ItemDetailV (FDetailID, FItemClassID, FItemID) VALUES "
             "(5, 2, 12), (5, 1, 11), "       // Acme and Sales
             "(6, 1, 999), (6, 2, 12), "      // an item deleted from t_Item
             "(7, 1, 13), "                   // a single item without a name
             "(8, 2, 12), (8, 47, 14), "
             "(9, 48, 15)");
    gl_.Exec("INSERT INTO t_Account (FAccountID, FNumber, FName, FDetailID) VALUES "
             "(1, '1122', 'Receivables', 5), (2, '2202', 'Payables', 8)");
  }

  void ViewItemNumbers(bool bView) {
    gl_.Exec(std::string("UPDATE t_SystemProfile SET FValue = '") + (bView ? "1" : "0") +
             "' WHERE FKey = 'LdgViewItemNumber'");
  }

  static KeyedDictionaryPtr Row(const ItemListPtr& list, int32_t position) {
    return std::dynamic_pointer_cast<KeyedDictionary>(list->Item(position).ToObject());
  }

  static std::string Column(const ado::RecordsetPtr& rows) {
    std::string text;
    for (; !rows->Eof(); rows->MoveNext()) text += (text.empty() ? "" : ",") + rows->Value(0).ToString();
    return text;
  }

  // The first column's values in ascending order, for statements without ORDER BY.
  static std::string SortedColumn(const ado::RecordsetPtr& rows) {
    std::vector<int32_t> values;
    for (; !rows->Eof(); rows->MoveNext()) values.push_back(rows->Value(0).ToLong());
    std::sort(values.begin(), values.end());
    std::string text;
    for (int32_t value : values) text += (text.empty() ? "" : ",") + std::to_string(value);
    return text;
  }
};

TEST_F(ItemDetailsTest, DisplayTextWithAndWithoutItemNumbers) {
  struct Case {
    const char* name;
    int32_t detail;
    bool numbers;
    const char* text;  // nullptr: not stored
  };
  const Case cases[] = {
      {"numbers", 5, true, "[01]Acme/[02]Sales"},
      {"names", 5, false, "Acme/Sales"},
      {"deleted_item_has_empty_number_and_name", 6, false, "/Sales"},
      {"deleted_item_with_numbers", 6, true, "[]/[02]Sales"},
      {"one_character_text_is_not_stored", 7, false, nullptr},
      {"single_item_with_number", 7, true, "[03]"},
  };
  for (const Case& c : cases) {
    ViewItemNumbers(c.numbers);
    ItemListPtr items = GetDetailItems(dataSource_, nullptr, c.detail);
    ASSERT_GE(items->Count(), 1) << c.name;
    KeyedDictionaryPtr first = Row(items, 1);
    if (c.text == nullptr) {
      EXPECT_FALSE(first->Contains("GetDetailIDItemStr")) << c.name;
    } else {
      EXPECT_EQ(first->Value("GetDetailIDItemStr").ToString(), c.text) << c.name;
    }
    for (int32_t i = 2; i <= items->Count(); ++i) {
      EXPECT_FALSE(Row(items, i)->Contains("GetDetailIDItemStr")) << c.name << " row " << i;
    }
  }
}

TEST_F(ItemDetailsTest, RowsCarryEveryColumnInClassNumberOrder) {
  ItemListPtr items = GetDetailItems(dataSource_, gl_.Open(), 6);
  ASSERT_EQ(items->Count(), 2);
  KeyedDictionaryPtr deleted = Row(items, 1);
  EXPECT_TRUE(deleted->Value("FItemID").IsNull());
  EXPECT_EQ(deleted->Value("FItemNumber").ToString(), "");
  EXPECT_EQ(deleted->Value("FItemName").ToString(), "");
  EXPECT_EQ(deleted->Value("FItemClassID").ToLong(), 1);
  EXPECT_EQ(deleted->Value("FItemClassNumber").ToString(), "001");
  EXPECT_EQ(deleted->Value("FItemClassName").ToString(), "Customers");
  EXPECT_EQ(Row(items, 2)->Value("FItemID").ToLong(), 12);
  EXPECT_EQ(Row(items, 2)->Value("FItemClassName").ToString(), "Departments");
}

TEST_F(ItemDetailsTest, ClassNamesInTheCallersLanguage) {
  struct Case {
    const char* language;
    const char* className;
  };
  const Case cases[] = {{"CHS", "Customers"}, {"chs", "Customers"}, {"ENG", "Eng Customers"}};
  for (const Case& c : cases) {
    UseDsn(DsnOf(16, c.language));
    EXPECT_EQ(Row(GetDetailItems(dataSource_, nullptr, 5), 1)->Value("FItemClassName").ToString(),
              c.className) << c.language;
  }
  EXPECT_EQ(ClassNameColumn(" FName ", "ENG"), "FName_ENG");
  UseDsn(DsnOf(16, "FRA"));
  EXPECT_THROW(GetDetailItems(dataSource_, nullptr, 5), automation::Error) << "no such column";
  UseDsn(DsnOf(16, "ENG,ic.FNumber"));
  try {
    GetDetailItems(dataSource_, nullptr, 5);
    ADD_FAILURE() << "language pasted into the statement";
  } catch (const automation::Error& error) {
    EXPECT_EQ(error.Number(), kErrInvalidData);
  }
}

TEST_F(ItemDetailsTest, NoDetailGivesAnEmptyListWithoutTheDatabase) {
  UseDsn("ConnectString={Provider=SQLOLEDB.1;Data Source=" + gl_.Server() + ";Initial Catalog=none};LANGUAGE=CHS");
  EXPECT_EQ(GetDetailItems(dataSource_, nullptr, 0)->Count(), 0);
  EXPECT_EQ(GetDetailItems(dataSource_, nullptr, -3)->Count(), 0);
}

TEST_F(ItemDetailsTest, DetailItemNames) {
  ado::ConnectionPtr connection = gl_.Open();
  EXPECT_EQ(GetDetailItemNames(connection, 5, ""), "Acme[Customers]/Sales[Departments]");
  EXPECT_EQ(GetDetailItemNames(connection, 5, "_ENG"), "Acme[Eng Customers]/Sales[Eng Departments]");
  EXPECT_EQ(GetDetailItemNames(connection, 6, ""), "Sales[Departments]") << "inner join drops deleted items";
  EXPECT_EQ(GetDetailItemNames(connection, 99, ""), "");
  for (const char* suffix : {"ENG", "_ENG+'x'", "_ENG --"}) {
    EXPECT_THROW(GetDetailItemNames(connection, 5, suffix), automation::Error) << suffix;
  }
}

TEST_F(ItemDetailsTest, LinkedItemClasses) {
  struct Case {
    const char* list;
    const char* classes;
  };
  const Case cases[] = {{"1", "1,2"}, {"47", "2,47"}, {"2", "1,2,47"}, {"1, 48", "1,2,48"}, {"3", ""}};
  for (const Case& c : cases) EXPECT_EQ(Column(GetLinkedItemClasses(dataSource_, c.list)), c.classes) << c.list;
  for (const char* list : {"", "1,", "1) or (1=1", "a"}) {
    try {
      GetLinkedItemClasses(dataSource_, list);
      ADD_FAILURE() << list << " accepted";
    } catch (const automation::Error& error) {
      EXPECT_EQ(error.Number(), kErrInvalidData) << list;
    }
  }
}

TEST_F(ItemDetailsTest, AccountItemClassesTakeTheCallersFilter) {
  EXPECT_EQ(SortedColumn(OpenAccountItemClasses(dataSource_, "")), "1,2,47,48");
  EXPECT_EQ(SortedColumn(OpenAccountItemClasses(dataSource_, "   ")), "1,2,47,48");
  EXPECT_EQ(SortedColumn(OpenAccountItemClasses(dataSource_, "a.FAccountID = 2")), "2,47");
}

TEST_F(ItemDetailsTest, ItemClassAccessTable) {
  EXPECT_EQ(GetItemClassAccessTable(dataSource_, "a.FAccountID = 3"), nullptr);
  KeyedDictionaryPtr first = GetItemClassAccessTable(dataSource_, "a.FAccountID = 1");
  ASSERT_NE(first, nullptr);
  const std::string table = first->Value("AccessTable").ToString();
  EXPECT_EQ(table.rfind("##tmp_Access", 0), 0u) << table;
  auto classes = std::dynamic_pointer_cast<ItemList>(first->Value("ItemClass").ToObject());
  ASSERT_NE(classes, nullptr);
  ASSERT_EQ(classes->Count(), 2);
  std::vector<Variant> ids{classes->Item(1), classes->Item(2)};
  EXPECT_TRUE(ids == std::vector<Variant>({Variant(int32_t{1}), Variant(int32_t{2})}) ||
              ids == std::vector<Variant>({Variant(int32_t{2}), Variant(int32_t{1})}));
  KeyedDictionaryPtr second = GetItemClassAccessTable(dataSource_, "a.FAccountID = 1");
  EXPECT_NE(second->Value("AccessTable").ToString(), table) << "a new name per call";
}

}  // namespace
}  // namespace opvgl::testing
