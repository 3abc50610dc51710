// Voucher writer (data type 101) end to end: source rows served by a controlled export
// component, Import through the host, the voucher service stand-ins on the GL database, and
// ReturnID of the export stand-in on the source database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "family/voucher/voucher_service.h"
#include "fake_exporter.h"
#include "import_fixture.h"
#include "platform/automation/registry.h"
#include "services/messages.h"
#include "services/utility/item_list.h"
#include "services/utility/keyed_dictionary.h"

namespace {

using automation::Variant;
using testsupport::ImportFixture;
using testsupport::Row;
using testsupport::Rows;
using testsupport::ScopedFakeExporter;
using testsupport::Version;

// Records every voucher dictionary handed to Create, then creates the voucher as the stand-in
// does.
class RecordingVoucherUpdate : public family::VoucherUpdateStandIn {
 public:
  // The dictionary is recorded before Create is delegated, so a voucher that the service then
  // refuses still appears in vouchers.
  Variant Create(Variant& vVoucher) override {
    vouchers.push_back(std::dynamic_pointer_cast<opvgl::KeyedDictionary>(vVoucher.ToObject()));
    return family::VoucherUpdateStandIn::Create(vVoucher);
  }
  // The dictionaries that reached Create, in call order; tests inspect the keys and values the
  // writer built.
  std::vector<opvgl::KeyedDictionaryPtr> vouchers;
};

// Column names served for data type 101. Their order matches the values in each Row built by
// Voucher, so the version value sits in the FOperDate column.
const std::vector<std::string> kFields = {
    "FOperDate", "FEntryCount", "FGLInterID", "FDate", "FPeriod", "FGroup", "FReference",
    "FExplanation", "FAttachments", "FEntryID", "FExplanationExt", "FAccountID", "FCurrencyID",
    "FExchangeRate", "FDC", "FAmount", "FAmountFor", "FPrice", "FSettleTypeID", "FTransID",
    "FItemID", "FInterID", "FNumber"};

// One source line. vDC is a Variant so that tests can serve Null or values other than 0 and 1.
// Settlement and item default to Null.
struct Entry {
  int32_t lAccount;
  Variant vDC;
  double dAmount;
  Variant vSettle = Variant::Null();
  Variant vItem = Variant::Null();
};

// The rows of one source voucher.
Rows Voucher(uint64_t lVersion, int32_t lInterID, Variant vGLInterID,
             const std::vector<Entry>& entries, int32_t lPeriod = 5) {
  // Every row of a source voucher repeats the header values and the version. FNumber is lInterID +
  // 1000, the same number AddSourceVoucher stores.
  Rows rows;
  int32_t lEntryID = 1;
  for (const Entry& e : entries) {
    rows.push_back(Row{Version(lVersion), Variant(static_cast<int32_t>(entries.size())),
                       vGLInterID, Variant(automation::Date::FromParts(2026, 5, 17)),
                       Variant(lPeriod), Variant(int32_t{1}), Variant("R-1"), Variant("rent"),
                       Variant(int32_t{2}), Variant(lEntryID), Variant("line"),
                       Variant(e.lAccount), Variant(int32_t{1}), Variant(1.0), e.vDC,
                       Variant(automation::Currency::FromDouble(e.dAmount)),
                       Variant(automation::Currency::FromDouble(e.dAmount)),
                       Variant(automation::Currency()), e.vSettle, Variant("T-9"), e.vItem,
                       Variant(lInterID), Variant(lInterID + 1000)});
    // Entry ids run from 1 within each source voucher.
    ++lEntryID;
  }
  return rows;
}

// Joins the rows of several source vouchers in the given order, so they are served as one batch.
Rows Concat(std::vector<Rows> parts) {
  Rows all;
  for (Rows& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class VoucherWriterTest : public ::testing::Test {
 protected:
  // The factory reads update_ each time it is called, so every VoucherUpdate created by the import
  // goes to the recording object, and it sees every voucher.
  VoucherWriterTest() : registration_(opvglvoucher::kVoucherUpdateProgId, [this] {
                          return automation::ObjectPtr(update_);
                        }) {
    // The source ids that tests serve map to these items: settlement 7 to the class-8 item with
    // FExternID 7, and item 30 to the class-2 item with FExternID 30.
    db.ExecGL("Insert Into t_VoucherGroup (FGroupID, FName) Values (1, 'G')");
    db.ExecGL("Insert Into t_Account (FAccountID, FNumber, FName, FDetail) "
              "Values (1001, '1001', 'Cash', 1)");
    db.ExecGL("Insert Into t_Account (FAccountID, FNumber, FName, FDetail) "
              "Values (2001, '2001', 'Payables', 1)");
    db.ExecGL("Insert Into t_Item (FItemClassID, FExternID, FNumber, FName) "
              "Values (8, 7, 'S7', 'Cheque')");
    db.ExecGL("Insert Into t_Item (FItemClassID, FExternID, FNumber, FName) "
              "Values (2, 30, 'D30', 'Sales')");
    settle = db.ScalarGL("Select FItemID From t_Item Where FItemClassID = 8").ToLong();
    department = db.ScalarGL("Select FItemID From t_Item Where FItemClassID = 2").ToLong();
  }

  // A source voucher that ReturnID can report to.
  void AddSourceVoucher(int32_t lInterID) const {
    // The number is lInterID + 1000, matching the FNumber that Voucher serves for the same
    // voucher.
    db.ExecSource("Insert Into ps_Voucher (FInterID, FNumber, FDate, FPeriod, FGroup) Values (" +
                  std::to_string(lInterID) + ", " + std::to_string(lInterID + 1000) +
                  ", '2026-05-17', 5, 1)");
  }
  Row SourceVoucher(int32_t lInterID) const {
    // The left join keeps the voucher row when no link exists, so FGLInterID and FGLNumber stay
    // Null until ReturnID records one. at(0) throws if the source voucher is absent.
    return db.QuerySource("Select l.FGLInterID, l.FGLNumber From ps_Voucher v Left Join "
                          "ps_VoucherGLLink l On l.FInterID = v.FInterID Where v.FInterID = " +
                          std::to_string(lInterID))
        .at(0);
  }
  void Serve(const Rows& rows) { exporter->Serve(101, kFields, rows); }

  ImportFixture db;
  ScopedFakeExporter exporter;
  // Shared, so the registered factory and the tests reach the same object. It is declared before
  // registration_, so it is built before the factory can run.
  std::shared_ptr<RecordingVoucherUpdate> update_ = std::make_shared<RecordingVoucherUpdate>();
  // The stand-ins first, so that the recording one replaces VoucherUpdate while the test runs.
  bool registered_ = (family::RegisterVoucherService(), true);
  automation::ScopedRegistration registration_;
  int32_t settle = 0;
  int32_t department = 0;
};

// Positions run from 1 to Count. Tests compare the result with an ordered list, so key order
// counts as well as key names.
std::vector<std::string> Keys(const opvgl::KeyedDictionary& dictionary) {
  std::vector<std::string> keys;
  for (int32_t i = 1; i <= dictionary.Count(); ++i) keys.push_back(dictionary.Key(i));
  return keys;
}

// lPosition is 1-based: EntryAt(voucher, 1) is the first entry.
opvgl::KeyedDictionaryPtr EntryAt(const opvgl::KeyedDictionary& voucher, int32_t lPosition) {
  auto entries = std::dynamic_pointer_cast<opvgl::ItemList>(voucher.Value("_Entries").ToObject());
  return std::dynamic_pointer_cast<opvgl::KeyedDictionary>(entries->Item(lPosition).ToObject());
}

TEST_F(VoucherWriterTest, VoucherReachesTheServiceWithTheKeysAndValuesOfTheSourceRows) {
  AddSourceVoucher(500);
  // Version 0x10. The first entry carries item 30 and no settlement; the second carries settlement
  // 7 and no item.
  Serve(Voucher(0x10, 500, Variant::Null(),
                {{1001, Variant(int16_t{1}), 100.5, Variant::Null(), Variant(int32_t{30})},
                 {2001, Variant(int16_t{0}), 100.5, Variant(int32_t{7}), Variant::Null()}}));
  ASSERT_TRUE(db.Import(101));

  ASSERT_EQ(update_->vouchers.size(), 1u);
  const opvgl::KeyedDictionary& voucher = *update_->vouchers[0];
  EXPECT_EQ(Keys(voucher),
            (std::vector<std::string>{"FDate", "FYear", "Fperiod", "FGroupID", "FReference",
                                      "FExplanation", "FAttachments", "FEntryCount",
                                      "FInternalInd", "_Entries"}));
  EXPECT_EQ(voucher.Value("FYear"), Variant(int32_t{2026}));  // the run's year
  EXPECT_EQ(voucher.Value("Fperiod"), Variant(int32_t{5}));   // the source row's period
  EXPECT_EQ(voucher.Value("FInternalInd"), Variant("Q9制造业"));

  const auto first = EntryAt(voucher, 1);
  EXPECT_EQ(Keys(*first),
            (std::vector<std::string>{"FEntryID", "FExplanation", "FAccountID", "FCurrencyID",
                                      "FExchangeRate", "FDC", "FAmount", "FAmountFor",
                                      "FUnitPrice", "FInternalInd", "FSettleTypeID", "FTransNO",
                                      "_Details"}));
  EXPECT_EQ(first->Value("FSettleTypeID"), Variant(int32_t{0}));  // Null: no lookup
  // Source item 30 becomes one detail whose FItemID is the ledger id of the class-2 item with
  // FExternID 30.
  auto details = std::dynamic_pointer_cast<opvgl::ItemList>(first->Value("_Details").ToObject());
  ASSERT_EQ(details->Count(), 1);
  auto detail = std::dynamic_pointer_cast<opvgl::KeyedDictionary>(details->Item(1).ToObject());
  EXPECT_EQ(Keys(*detail), std::vector<std::string>{"FItemID"});
  EXPECT_EQ(detail->Value("FItemID"), Variant(department));

  const auto second = EntryAt(voucher, 2);
  // The second entry served a Null item, so it has no "_Details" key at all, not an empty list.
  EXPECT_FALSE(second->Contains("_Details"));
  // Source settlement 7 becomes the ledger id of the class-8 item with FExternID 7.
  EXPECT_EQ(second->Value("FSettleTypeID"), Variant(settle));

  // The ledger holds the voucher, numbered 1 in its year, period and group, with the entry's
  // item combination; the source holds the GL id and number.
  Rows gl = db.QueryGL("Select FVoucherID, FNumber, FYear, FPeriod, FEntryCount, FDebitTotal "
                       "From t_Voucher");
  ASSERT_EQ(gl.size(), 1u);
  // Number 1, year 2026, period 5, two entries. The debit total is 100.5 because only the first
  // entry is a debit.
  EXPECT_EQ(gl[0][1].ToLong(), 1);
  EXPECT_EQ(gl[0][2].ToLong(), 2026);
  EXPECT_EQ(gl[0][3].ToLong(), 5);
  EXPECT_EQ(gl[0][4].ToLong(), 2);
  EXPECT_EQ(gl[0][5].ToCurrency(), automation::Currency::FromDouble(100.5));
  EXPECT_EQ(db.ScalarGL("Select v.FItemID From t_VoucherEntry e Inner Join t_ItemDetailV v "
                        "On v.FDetailID = e.FDetailID Where e.FEntryID = 1")
                .ToLong(),
            department);
  EXPECT_EQ(db.ScalarGL("Select FSettleTypeID From t_VoucherEntry Where FEntryID = 2").ToLong(),
            settle);
  Row source = SourceVoucher(500);
  // ReturnID wrote the new GL voucher id and its number 1 back onto source voucher 500.
  EXPECT_EQ(source[0].ToLong(), gl[0][0].ToLong());
  EXPECT_EQ(source[1].ToLong(), 1);
  // The watermark holds the served version 0x10, written as 16 hex digits.
  EXPECT_EQ(db.Profile("ITOfVoucher"), "0x0000000000000010");
}

TEST_F(VoucherWriterTest, FDCIsOneOnlyForOne) {
  AddSourceVoucher(510);
  // Only a served FDC of 1 stays 1; 0, 2, -1 and Null all become 0. This makes the voucher
  // balance: a debit of 100 against credits of 40 + 30 + 20 + 10.
  Serve(Voucher(0x11, 510, Variant::Null(),
                {{1001, Variant(int16_t{1}), 100},
                 {2001, Variant(int16_t{0}), 40},
                 {2001, Variant(int16_t{2}), 30},
                 {2001, Variant(int16_t{-1}), 20},
                 {2001, Variant::Null(), 10}}));
  ASSERT_TRUE(db.Import(101));
  const opvgl::KeyedDictionary& voucher = *update_->vouchers.at(0);
  const std::vector<int16_t> expected = {1, 0, 0, 0, 0};
  for (int32_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(EntryAt(voucher, i)->Value("FDC"), Variant(expected[static_cast<size_t>(i - 1)]))
        << "entry " << i;
  }
}

TEST_F(VoucherWriterTest, OnlyAVouchersFirstRowEntersTheWatermark) {
  AddSourceVoucher(520);
  Rows rows = Voucher(0x12, 520, Variant::Null(),
                      {{1001, Variant(int16_t{1}), 1}, {2001, Variant(int16_t{0}), 1}});
  // Changes the version of the second row only, in the FOperDate column. The watermark still shows
  // the first row's 0x12.
  rows[1][0] = Version(0x99);
  Serve(rows);
  ASSERT_TRUE(db.Import(101));
  EXPECT_EQ(db.Profile("ITOfVoucher"), "0x0000000000000012");
}

TEST_F(VoucherWriterTest, VoucherStillInTheLedgerIsSkippedWithItsRows) {
  // An existing GL voucher numbered 1 in year 2026, period 5, group 1. Source voucher 600 links to
  // it, so 600 and both of its rows are skipped.
  db.ExecGL("Insert Into t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber) "
            "Values ('2026-05-01', 2026, 5, 1, 1)");
  const int32_t lExisting = db.ScalarGL("Select FVoucherID From t_Voucher").ToLong();
  AddSourceVoucher(600);
  AddSourceVoucher(601);
  Serve(Concat({Voucher(0x20, 600, Variant(lExisting),
                        {{1001, Variant(int16_t{1}), 5}, {2001, Variant(int16_t{0}), 5}}),
                Voucher(0x21, 601, Variant::Null(),
                        {{1001, Variant(int16_t{1}), 7}, {2001, Variant(int16_t{0}), 7}})}));
  ASSERT_TRUE(db.Import(101));

  EXPECT_EQ(update_->vouchers.size(), 1u);  // only 601
  // The inserted voucher plus 601. 601 is numbered 2 because number 1 in its year, period and
  // group is taken.
  EXPECT_EQ(db.CountGL("t_Voucher"), 2);
  // Both entries belong to 601; the voucher inserted by hand has none.
  EXPECT_EQ(db.CountGL("t_VoucherEntry"), 2);
  EXPECT_TRUE(SourceVoucher(600)[0].IsNull());  // no ReturnID for the skipped voucher
  EXPECT_EQ(SourceVoucher(601)[1].ToLong(), 2);
}

TEST_F(VoucherWriterTest, VoucherDeletedFromTheLedgerIsCreatedAgain) {
  AddSourceVoucher(700);
  // Link 999 names no GL voucher, so the voucher is created again and the source link is moved to
  // the new id.
  Serve(Voucher(0x30, 700, Variant(int32_t{999}),
                {{1001, Variant(int16_t{1}), 3}, {2001, Variant(int16_t{0}), 3}}));
  ASSERT_TRUE(db.Import(101));
  const int32_t lNew = db.ScalarGL("Select FVoucherID From t_Voucher").ToLong();
  EXPECT_EQ(SourceVoucher(700)[0].ToLong(), lNew);
}

TEST_F(VoucherWriterTest, RefusedReportEndsTheRunAndLeavesNothingInTheLedger) {
  // Voucher 800 is created and reported first. The refusal of 801's report then fails the whole
  // import, with the source and description checked below.
  AddSourceVoucher(800);  // 801 is unknown to the source: ReturnID answers False
  Serve(Concat({Voucher(0x40, 800, Variant::Null(),
                        {{1001, Variant(int16_t{1}), 1}, {2001, Variant(int16_t{0}), 1}}),
                Voucher(0x41, 801, Variant::Null(),
                        {{1001, Variant(int16_t{1}), 2}, {2001, Variant(int16_t{0}), 2}})}));
  const std::string sBefore = db.Snapshot();
  try {
    db.Import(101);
    FAIL() << "Import succeeded";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), opvgl::kErrInvalidData);
    EXPECT_EQ(e.Source(), "OPVGLImport.ImportData.UpdateData");
    EXPECT_EQ(e.Description(), "FExternID = 801");
  }
  EXPECT_EQ(db.Snapshot(), sBefore);  // voucher 800 and the watermark rolled back too
}

TEST_F(VoucherWriterTest, MissingSettlementMethodIsImportedOnDemandWithinTheRun) {
  // The source has settlement 9, which the GL lacks. Mapping it during the voucher run creates a
  // class-8 item with FExternID 9, whose id then goes into FSettleTypeID.
  db.ExecSource("Insert Into ps_SettleType (FItemID, FID, FName) Values (9, 19, 'Draft')");
  AddSourceVoucher(950);
  Serve(Voucher(0x60, 950, Variant::Null(),
                {{1001, Variant(int16_t{1}), 4, Variant(int32_t{9})},
                 {2001, Variant(int16_t{0}), 4}}));
  ASSERT_TRUE(db.Import(101));
  const int32_t lDraft =
      db.ScalarGL("Select FItemID From t_Item Where FItemClassID = 8 And FExternID = 9").ToLong();
  ASSERT_GT(lDraft, 0);
  EXPECT_EQ(EntryAt(*update_->vouchers.at(0), 1)->Value("FSettleTypeID"), Variant(lDraft));
  // The voucher is still reported through the run's export component after the nested run.
  EXPECT_EQ(SourceVoucher(950)[1].ToLong(), 1);
}

TEST_F(VoucherWriterTest, UnbalancedVoucherIsRefusedByTheService) {
  AddSourceVoucher(900);
  // Debit 10 against credit 9: the service refuses, Import throws, and the snapshot shows no
  // change.
  Serve(Voucher(0x50, 900, Variant::Null(),
                {{1001, Variant(int16_t{1}), 10}, {2001, Variant(int16_t{0}), 9}}));
  const std::string sBefore = db.Snapshot();
  EXPECT_THROW(db.Import(101), automation::Error);
  EXPECT_EQ(db.Snapshot(), sBefore);
}

}  // namespace

namespace {

// A failed run has reported voucher 1000 to the source with its GL id, but the GL rolled that
// voucher back. A voucher typed into the GL meanwhile must get a new id, never the one the
// source link names; the next run then creates voucher 1000 again instead of skipping it.
TEST_F(VoucherWriterTest, VoucherOfAFailedRunIsCreatedAgainWithANewId) {
  // Voucher 1000 balances. Voucher 1001 does not (6 against 5), so the first import creates and
  // reports 1000 and then fails on 1001, and the GL rolls everything back.
  AddSourceVoucher(1000);
  AddSourceVoucher(1001);
  const Rows balanced = Voucher(0x70, 1000, Variant::Null(),
                                {{1001, Variant(int16_t{1}), 6}, {2001, Variant(int16_t{0}), 6}});
  Serve(Concat({balanced, Voucher(0x71, 1001, Variant::Null(), {{1001, Variant(int16_t{1}), 6},
                                                                 {2001, Variant(int16_t{0}), 5}})}));
  EXPECT_THROW(db.Import(101), automation::Error);
  const int32_t lReported = SourceVoucher(1000)[0].ToLong();  // recorded outside the GL
  ASSERT_GT(lReported, 0);
  // The GL holds nothing after the rollback, but the source still holds lReported.
  ASSERT_EQ(db.CountGL("t_Voucher"), 0);

  db.ExecGL("Insert Into t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber) "
            "Values ('2026-05-02', 2026, 5, 1, 9)");
  const int32_t lTyped = db.ScalarGL("Select FVoucherID From t_Voucher").ToLong();
  // A voucher entered by hand after the failed run must not receive the id that the source link
  // names.
  EXPECT_NE(lTyped, lReported);

  // The export component offers the voucher with the link it recorded.
  Serve(Voucher(0x70, 1000, Variant(lReported),
                {{1001, Variant(int16_t{1}), 6}, {2001, Variant(int16_t{0}), 6}}));
  // The link names no GL voucher, so 1000 is created again rather than skipped.
  ASSERT_TRUE(db.Import(101));
  EXPECT_EQ(db.CountGL("t_Voucher"), 2);
  const int32_t lCreated = SourceVoucher(1000)[0].ToLong();
  EXPECT_NE(lCreated, lTyped);
  EXPECT_NE(lCreated, lReported);
  // The debit total shows that the balanced voucher 1000 was created, with amount 6.
  EXPECT_EQ(db.ScalarGL("Select FDebitTotal From t_Voucher Where FVoucherID = " +
                        std::to_string(lCreated))
                .ToCurrency(),
            automation::Currency::FromInt(6));
}

// A voucher deleted from the GL is created again under a new id, not under the id the source
// link still names.
TEST_F(VoucherWriterTest, VoucherDeletedFromTheLedgerComesBackUnderANewId) {
  AddSourceVoucher(1100);
  // Builds the same source voucher with the given link: Null for the first run and the deleted id
  // for the second.
  const auto rows = [](Variant vLink) {
    return Voucher(0x80, 1100, std::move(vLink),
                   {{1001, Variant(int16_t{1}), 2}, {2001, Variant(int16_t{0}), 2}});
  };
  Serve(rows(Variant::Null()));
  ASSERT_TRUE(db.Import(101));
  const int32_t lFirst = SourceVoucher(1100)[0].ToLong();
  // Entries are deleted before their voucher, so no entry row points at a missing voucher.
  db.ExecGL("Delete From t_VoucherEntry Where FVoucherID = " + std::to_string(lFirst));
  db.ExecGL("Delete From t_Voucher Where FVoucherID = " + std::to_string(lFirst));

  // Served with lFirst, which no longer exists in the GL.
  Serve(rows(Variant(lFirst)));
  ASSERT_TRUE(db.Import(101));
  const int32_t lSecond = SourceVoucher(1100)[0].ToLong();
  EXPECT_NE(lSecond, lFirst);
  // The link now names a voucher that exists.
  EXPECT_EQ(db.ScalarGL("Select Count(*) From t_Voucher Where FVoucherID = " +
                        std::to_string(lSecond))
                .ToLong(),
            1);
}

}  // namespace

namespace {

// The export component that reports vouchers back records the connection string it receives.
class ReturnIDRecorder : public testsupport::FakeExporter {
 public:
  // The connect string is recorded, then the call is delegated, so the source still gets its link.
  bool ReturnID(std::string& sConnectString, const Variant& vInterID, const Variant& vNumber,
                const Variant& vGLInterID, const Variant& vGLNumber) override {
    // One string per ReturnID call; the test expects exactly one.
    connectStrings.push_back(sConnectString);
    return FakeExporter::ReturnID(sConnectString, vInterID, vNumber, vGLInterID, vGLNumber);
  }
  std::vector<std::string> connectStrings;
};

TEST_F(VoucherWriterTest, ReturnIDGetsTheSourceConnectStringWithItsPassword) {
  auto recorder = std::make_shared<ReturnIDRecorder>();
  // Registered for this test only, so the import's export component is the recorder. Rows are
  // therefore served through the recorder and not through the fixture's exporter.
  automation::ScopedRegistration registration(q9iexp::kDataExportProgId,
                                              [recorder] { return automation::ObjectPtr(recorder); });
  AddSourceVoucher(1200);
  recorder->Serve(101, kFields,
                  Voucher(0x90, 1200, Variant::Null(),
                          {{1001, Variant(int16_t{1}), 1}, {2001, Variant(int16_t{0}), 1}}));
  ASSERT_TRUE(db.Import(101));
  ASSERT_EQ(recorder->connectStrings.size(), 1u);
  // The full source connect string, credentials included, with the fixture's server and catalog
  // psi.
  EXPECT_EQ(recorder->connectStrings[0],
            "Provider=SQLOLEDB.1;User ID=Halvern;Password=plumtreewaltz;Data Source=" +
                db.Server() + ";Initial Catalog=psi");
  // The delegated ReturnID still recorded a GL id on source voucher 1200.
  EXPECT_GT(SourceVoucher(1200)[0].ToLong(), 0);
}

}  // namespace
