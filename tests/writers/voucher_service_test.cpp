// The voucher service stand-ins on a real GL database: numbering, item combinations, refusals.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "family/security/security_info.h"
#include "family/voucher/voucher_service.h"
#include "family/voucher/voucher_store.h"
#include "import_fixture.h"
#include "platform/complus/host.h"
#include "services/messages.h"
#include "services/utility/item_list.h"
#include "services/utility/keyed_dictionary.h"

namespace {

using automation::Currency;
using automation::Variant;
using opvgl::ItemList;
using opvgl::KeyedDictionary;
using opvgl::KeyedDictionaryPtr;
using testsupport::ImportFixture;

// One voucher line as NewVoucher builds it. The defaults are a debit (iDC 1) of 10 on account 1001
// in currency 1 with no items. Brace lists such as {2001, 0, 10} replace only the leading fields,
// in declaration order, and keep the rest.
struct EntrySpec {
  int32_t lAccount = 1001;
  int16_t iDC = 1;
  int64_t lAmount = 10;
  int32_t lCurrency = 1;
  std::vector<int32_t> items;
};

// Builds the dictionary that VoucherUpdateStandIn::Create reads: fixed header keys, then the
// period and group from the arguments, then an "_Entries" list with one dictionary per spec, in
// spec order.
KeyedDictionaryPtr NewVoucher(int32_t lPeriod, int32_t lGroup, const std::vector<EntrySpec>& specs) {
  auto voucher = std::make_shared<KeyedDictionary>();
  // Date and FYear are fixed, so in the numbering tests only period and group vary between
  // vouchers.
  voucher->SetValue("FDate", Variant(automation::Date::FromParts(2026, 2, 1)));
  voucher->SetValue("FYear", Variant(int32_t{2026}));
  voucher->SetValue("Fperiod", Variant(lPeriod));
  voucher->SetValue("FGroupID", Variant(lGroup));
  voucher->SetValue("FReference", Variant::Null());
  voucher->SetValue("FExplanation", Variant("test"));
  voucher->SetValue("FAttachments", Variant(int32_t{0}));
  // FEntryCount follows specs, so an empty spec list gives a count of 0 and an empty "_Entries"
  // list; the "no entries" refusal depends on this.
  voucher->SetValue("FEntryCount", Variant(static_cast<int32_t>(specs.size())));
  voucher->SetValue("FInternalInd", Variant("Q9"));
  auto entries = std::make_shared<ItemList>();
  // Entry ids start at 1 and follow spec order, so the entry at list position 2 also has FEntryID
  // 2.
  int32_t lEntryID = 1;
  for (const EntrySpec& spec : specs) {
    auto entry = std::make_shared<KeyedDictionary>();
    entry->SetValue("FEntryID", Variant(lEntryID++));
    entry->SetValue("FExplanation", Variant("line"));
    entry->SetValue("FAccountID", Variant(spec.lAccount));
    entry->SetValue("FCurrencyID", Variant(spec.lCurrency));
    entry->SetValue("FExchangeRate", Variant(1.0));
    entry->SetValue("FDC", Variant(spec.iDC));
    // FAmount and FAmountFor carry the same whole amount at rate 1.0, so the balance check
    // compares plain integers, e.g. debit 10 against credit 9 in the "unbalanced" case.
    entry->SetValue("FAmount", Variant(Currency::FromInt(spec.lAmount)));
    entry->SetValue("FAmountFor", Variant(Currency::FromInt(spec.lAmount)));
    entry->SetValue("FUnitPrice", Variant(Currency()));
    entry->SetValue("FInternalInd", Variant("Q9"));
    entry->SetValue("FSettleTypeID", Variant(int32_t{0}));
    entry->SetValue("FTransNO", Variant::Null());
    // "_Details" is attached only when the spec lists items, so an entry without items has no such
    // key. The combination test expects these entries to keep FDetailID 0.
    if (!spec.items.empty()) {
      auto details = std::make_shared<ItemList>();
      for (int32_t lItem : spec.items) {
        auto detail = std::make_shared<KeyedDictionary>();
        detail->SetValue("FItemID", Variant(lItem));
        // Each item becomes its own one-key dictionary, in the given order, so {department,
        // employee} and {employee, department} differ only in order.
        details->Add(Variant(automation::ObjectPtr(detail)));
      }
      entry->SetObject("_Details", details);
    }
    entries->Add(Variant(automation::ObjectPtr(entry)));
  }
  voucher->SetObject("_Entries", entries);
  return voucher;
}

// Each test starts from ImportFixture's GL database with voucher groups 1 and 2, detail accounts
// 1001 and 2001, the non-detail account 3000 (FDetail 0), and one item each in classes 2 and 3.
class VoucherServiceTest : public ::testing::Test {
 protected:
  VoucherServiceTest() {
    db.ExecGL("Insert Into t_VoucherGroup (FGroupID, FName) Values (1, 'A')");
    db.ExecGL("Insert Into t_VoucherGroup (FGroupID, FName) Values (2, 'B')");
    db.ExecGL("Insert Into t_Account (FAccountID, FNumber, FName, FDetail) "
              "Values (1001, '1001', 'Cash', 1)");
    db.ExecGL("Insert Into t_Account (FAccountID, FNumber, FName, FDetail) "
              "Values (2001, '2001', 'Payables', 1)");
    db.ExecGL("Insert Into t_Account (FAccountID, FNumber, FName, FDetail) "
              "Values (3000, '3000', 'Group', 0)");
    db.ExecGL("Insert Into t_Item (FItemClassID, FExternID, FNumber, FName) Values (2, 1, 'D', 'D')");
    db.ExecGL("Insert Into t_Item (FItemClassID, FExternID, FNumber, FName) Values (3, 1, 'E', 'E')");
    // The item ids are read back, not assumed, because the insert does not set FItemID. department
    // is the class-2 item and employee is the class-3 item.
    department = db.ScalarGL("Select FItemID From t_Item Where FItemClassID = 2").ToLong();
    employee = db.ScalarGL("Select FItemID From t_Item Where FItemClassID = 3").ToLong();
    // Hands the fixture's GL connect string to the security layer before any test calls the
    // service.
    family::SetSecurityLedger(db.GLConnectString());
  }

  // Wraps the dictionary in a Variant, because Create takes a Variant by reference, and returns
  // the new voucher id. A refusal from the service reaches the caller as an automation::Error.
  int32_t Create(const KeyedDictionaryPtr& voucher) const {
    family::VoucherUpdateStandIn update;
    Variant v{automation::ObjectPtr(voucher)};
    return update.Create(v).ToLong();
  }
  // Reads the voucher back through getlist with an FVoucherID filter and returns its FNumber. The
  // EXPECT records a test failure when no row matches.
  int32_t Number(int32_t lVoucherID) const {
    family::VoucherInfoStandIn info;
    ado::RecordsetPtr rs = info.getlist(0, "FVoucherID = " + std::to_string(lVoucherID));
    EXPECT_FALSE(rs->Eof());
    return rs->Value("FNumber").ToLong();
  }

  // Runs `f` inside one host transaction, which commits.
  template <class F>
  void InOneRun(F&& f) const {
    // An empty serviced component that serves only as the root object for Host::Call, so every
    // Create inside f runs under one object context.
    struct Root : complus::ServicedComponent {};
    auto root = std::make_shared<Root>();
    complus::Host::Call(root, [&] {
      f();
      // Marks the context complete after f returns, so the host commits the run. If f throws, this
      // line is never reached.
      complus::GetObjectContext().SetComplete();
    });
  }

  ImportFixture db;
  // Ledger FItemIDs of the class-2 and class-3 items, filled in by the constructor.
  int32_t department = 0;
  int32_t employee = 0;
};

// A debit of 10 on 1001 against a credit of 10 on 2001, both in currency 1: the smallest voucher
// the service accepts.
const std::vector<EntrySpec> kBalanced = {{1001, 1, 10}, {2001, 0, 10}};

// Numbers count separately for each year, period and group. Period 2 group 1 gives 1 and then 2,
// group 2 in the same period starts again at 1, and period 3 group 1 also gets 1. An id that
// matches no voucher yields an empty recordset.
TEST_F(VoucherServiceTest, NumbersWithinYearPeriodAndGroup) {
  EXPECT_EQ(Number(Create(NewVoucher(2, 1, kBalanced))), 1);
  EXPECT_EQ(Number(Create(NewVoucher(2, 1, kBalanced))), 2);
  EXPECT_EQ(Number(Create(NewVoucher(2, 2, kBalanced))), 1);
  EXPECT_EQ(Number(Create(NewVoucher(3, 1, kBalanced))), 1);
  family::VoucherInfoStandIn info;
  EXPECT_TRUE(info.getlist(0, "FVoucherID = 999")->Eof());
}

// Two entries hold the same two items in swapped order and a third holds none. Order must not
// matter: both entries should point to one combination.
TEST_F(VoucherServiceTest, EntriesWithTheSameItemsShareOneCombination) {
  const int32_t lID = Create(NewVoucher(
      2, 1,
      {{1001, 1, 5, 1, {department, employee}}, {1001, 1, 5, 1, {employee, department}},
       {2001, 0, 10, 1, {}}}));
  // Besides the ledger's empty combination 0.
  EXPECT_EQ(db.ScalarGL("Select Count(*) From t_ItemDetail Where FDetailID <> 0").ToLong(), 1);
  // Two rows in all, one for each item of the single combination, so the combination is stored
  // once and not once per entry.
  EXPECT_EQ(db.CountGL("t_ItemDetailV"), 2);
  // FDetailCount is the number of items in the combination: department and employee give 2.
  EXPECT_EQ(db.ScalarGL("Select FDetailCount From t_ItemDetail Where FDetailID <> 0").ToLong(), 2);
  EXPECT_EQ(db.ScalarGL("Select Count(Distinct FDetailID) From t_VoucherEntry Where FVoucherID = " +
                        std::to_string(lID) + " And FDetailID > 0")
                .ToLong(),
            1);
  // FEntryID 3 is the entry without items. The filter needs no voucher id because this test writes
  // only one voucher.
  EXPECT_EQ(db.ScalarGL("Select FDetailID From t_VoucherEntry Where FEntryID = 3").ToLong(), 0);
}

// Every case must fail with the same number and source, and only the description differs. One
// snapshot comparison after all cases shows that no refusal wrote a row, a number or a
// combination.
TEST_F(VoucherServiceTest, RefusesWhatTheLedgerCannotHoldAndWritesNothing) {
  const struct {
    const char* sCase;
    // The factory receives the fixture's department id, so the "two items of one class" case can
    // use an item that exists.
    std::function<KeyedDictionaryPtr(int32_t lDepartment)> voucher;
    const char* sDescription;
  } cases[] = {
      {"no entries", [](int32_t) { return NewVoucher(2, 1, {}); },
       "A voucher needs at least one entry."},
      {"unknown group", [](int32_t) { return NewVoucher(2, 9, kBalanced); },
       "Voucher group 9 does not exist."},
      {"group Null",
       [](int32_t) {
         KeyedDictionaryPtr voucher = NewVoucher(2, 1, kBalanced);
         // The group key is kept but set to Null, which gives a different message from the
         // nonexistent group 9.
         voucher->SetValue("FGroupID", Variant::Null());
         return voucher;
       },
       "A voucher needs a voucher group: FGroupID is missing."},
      {"FDC Null",
       [](int32_t) {
         KeyedDictionaryPtr voucher = NewVoucher(2, 1, kBalanced);
         auto entries =
             std::dynamic_pointer_cast<ItemList>(voucher->Value("_Entries").ToObject());
         // Item positions are 1-based, so Item(2) is the credit entry, whose FEntryID is 2, as
         // named in the expected message.
         std::dynamic_pointer_cast<KeyedDictionary>(entries->Item(2).ToObject())
             ->SetValue("FDC", Variant::Null());
         return voucher;
       },
       "FDC of entry 2 is missing: it must be 1 (debit) or 0 (credit)."},
      {"FDC two", [](int32_t) { return NewVoucher(2, 1, {{1001, 1, 10}, {2001, 2, 10}}); },
       "FDC must be 1 (debit) or 0 (credit)."},
      {"unknown account", [](int32_t) { return NewVoucher(2, 1, {{1001, 1, 10}, {4444, 0, 10}}); },
       "Account 4444 does not exist."},
      {"not a detail account",
       [](int32_t) { return NewVoucher(2, 1, {{1001, 1, 10}, {3000, 0, 10}}); },
       "Account 3000 is not a detail account."},
      {"unknown currency",
       [](int32_t) { return NewVoucher(2, 1, {{1001, 1, 10, 7}, {2001, 0, 10}}); },
       "Currency 7 does not exist."},
      {"all-currency total as a currency",
       [](int32_t) { return NewVoucher(2, 1, {{1001, 1, 10, 0}, {2001, 0, 10}}); },
       "Currency 0 does not exist."},
      {"unbalanced", [](int32_t) { return NewVoucher(2, 1, {{1001, 1, 10}, {2001, 0, 9}}); },
       "Debit total 10 differs from credit total 9."},
      {"unknown item",
       [](int32_t) { return NewVoucher(2, 1, {{1001, 1, 10, 1, {777}}, {2001, 0, 10}}); },
       "Item 777 does not exist."},
      {"two items of one class",
       [](int32_t lDepartment) {
         // Both items are the class-2 department item, so the entry holds two items of class 2
         // although each item exists.
         return NewVoucher(2, 1, {{1001, 1, 10, 1, {lDepartment, lDepartment}}, {2001, 0, 10}});
       },
       "An entry holds two items of item class 2."},
  };
  // The snapshot is taken once before all cases, so one comparison at the end covers every
  // refusal.
  const std::string sBefore = db.Snapshot();
  for (const auto& c : cases) {
    try {
      Create(c.voucher(department));
      // ADD_FAILURE rather than FAIL, so one wrongly accepted case does not stop the remaining
      // cases from running.
      ADD_FAILURE() << c.sCase << ": accepted";
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), opvgl::kErrInvalidData) << c.sCase;
      EXPECT_EQ(e.Source(), family::kVoucherCreateSource) << c.sCase;
      EXPECT_EQ(e.Description(), c.sDescription) << c.sCase;
    }
  }
  EXPECT_EQ(db.Snapshot(), sBefore);
}

// Inside one run the service looks accounts, currencies, items, combinations and the greatest
// voucher numbers up once; what it writes itself moves them on, and a fact that does not hold
// is still refused as it would be on its own.
TEST_F(VoucherServiceTest, OneRunNumbersOnAndRefusesAsSeparateCallsWould) {
  // The accepted vouchers' numbers, in creation order.
  std::vector<int32_t> numbers;
  // One entry per refused voucher: either "accepted" or the error description.
  std::vector<std::string> refusals;
  InOneRun([&] {
    const std::vector<EntrySpec> withItems = {{1001, 1, 10, 1, {department, employee}},
                                              {2001, 0, 10, 1, {employee}}};
    // The expected numbers are 1, 2, 1, 1, 3, 2. The fifth voucher (2,1) gets 3 and the sixth
    // (2,2) gets 2, so the numbers looked up once in the run must advance with each voucher the
    // run writes.
    for (const auto& [lPeriod, lGroup] : std::vector<std::pair<int32_t, int32_t>>{
             {2, 1}, {2, 1}, {2, 2}, {3, 1}, {2, 1}, {2, 2}}) {
      numbers.push_back(Number(Create(NewVoucher(lPeriod, lGroup, withItems))));
    }
    // Five refusals. The last repeats the first, so a fact found not to hold is refused again and
    // not remembered as valid.
    for (const auto& specs : std::vector<std::vector<EntrySpec>>{
             {{1001, 1, 10}, {3000, 0, 10}}, {{1001, 1, 10, 7}, {2001, 0, 10}},
             {{1001, 1, 10, 1, {777}}, {2001, 0, 10}}, {{1001, 1, 10}, {4444, 0, 10}},
             {{1001, 1, 10}, {3000, 0, 10}}}) {
      try {
        Create(NewVoucher(2, 1, specs));
        refusals.push_back("accepted");
      } catch (const automation::Error& e) {
        refusals.push_back(e.Description());
      }
    }
    // One more (2,1) voucher after the refusals gets 4, so refused calls used up no number.
    numbers.push_back(Number(Create(NewVoucher(2, 1, kBalanced))));
  });
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 1, 1, 3, 2, 4}));
  EXPECT_EQ(refusals, (std::vector<std::string>{
                          "Account 3000 is not a detail account.", "Currency 7 does not exist.",
                          "Item 777 does not exist.", "Account 4444 does not exist.",
                          "Account 3000 is not a detail account."}));
  // Two combinations (department and employee; employee alone), each made once.
  EXPECT_EQ(db.ScalarGL("Select Count(*) From t_ItemDetail Where FDetailID <> 0").ToLong(), 2);
  // Three rows: two for the department-and-employee combination and one for employee alone.
  EXPECT_EQ(db.CountGL("t_ItemDetailV"), 3);
  EXPECT_EQ(db.ScalarGL("Select Count(Distinct FDetailID) From t_VoucherEntry Where FDetailID <> 0").ToLong(), 2);
  // Seven accepted vouchers with two entries each give 14 rows. Nothing from the five refused
  // vouchers was written.
  EXPECT_EQ(db.CountGL("t_VoucherEntry"), 14);
}

}  // namespace
