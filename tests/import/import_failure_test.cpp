// Failed imports as a user meets them: for each common fault in the source, the error keeps its
// number, source and description, and the failure context names the data type, the source row
// (position and key fields) and, where one field is at fault, that field and its value, with a
// hint saying what to fix in the source.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fake_exporter.h"
#include "family/voucher/voucher_service.h"
#include "import_fixture.h"
#include "writers/run_failure.h"

namespace {

using automation::Variant;
using testsupport::ImportFixture;
using testsupport::Rows;
using testsupport::ScopedFakeExporter;
using testsupport::Version;

const std::vector<std::string> kItemFields = {"FItemID", "FFullNumber", "FName",
                                              "FLevel",  "FDetail",     "FOperDate"};
const std::vector<std::string> kCurrencyFields = {"FCurrencyID", "FNumber",       "FName",
                                                  "FOperator",   "FExchangeRate", "FDeleted",
                                                  "FOperDate"};
const std::vector<std::string> kAccountFields = {
    "FAccountID", "FNumber", "FName",       "FLevel",      "FParent",  "FGroup",
    "FDetail",    "FDC",     "FHelperCode", "FCurrencyID", "FDeleted", "FOperDate"};
const std::vector<std::string> kInvoiceFields = {
    "FOperDate", "FCurrencyID", "FInterID", "FSupplyID", "FTranType", "FGLInterID", "FNote",
    "FBillNo",   "FDate",       "FEntryID", "FItemID",   "FQty",      "FPrice",     "FAmount",
    "FTaxRate",  "FTaxAmount"};

// One row of the parameterised failure test: how to put a fault into the source, the error the
// import must raise for it, and the text its printed failure context must contain.
struct FailureCase {
  // Becomes the test's name through the name generator of INSTANTIATE_TEST_SUITE_P, so each entry
  // needs a distinct name made of identifier characters.
  const char* name;
  // The data type passed to db.Import. This is the outer run's type, which can differ from the
  // type the context names. For example, MissingParentOfAnItemImportedOnDemand runs 111, but its
  // context names 51 suppliers.
  int32_t lDataType;
  // Puts the fault into the source (or into what the export component serves).
  std::function<void(ImportFixture&, testsupport::FakeExporter&)> arrange;
  // The error exactly as the import raises it.
  int32_t lNumber;
  // Compared with e.Source() exactly. The empty string marks errors raised with no source
  // component, such as Null, type mismatch and overflow.
  const char* sSource;
  // Compared with e.Description() exactly, including the provider's wording and punctuation.
  const char* sDescription;
  // What the printed context must name.
  std::vector<std::string> context;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Puts supplier 7 ('21') and material 9 ('31') into the source, which are the FSupplyID and
// FItemID that the invoice cases refer to.
void OneSupplierAndMaterial(ImportFixture& db) {
  db.ExecSource("INSERT INTO ps_Supplier (FItemID, FFullNumber, FName) VALUES (7, '21', 'North')");
  db.ExecSource("INSERT INTO ps_Material (FItemID, FFullNumber, FName) VALUES (9, '31', 'Steel')");
}

// Builds one invoice row in kInvoiceFields order. It has FInterID 41, FBillNo 'PI-41', FEntryID 1,
// FItemID 9, quantity 2 and price 5. The caller supplies FCurrencyID, FSupplyID and FAmount, and
// FGLInterID is left as an empty Variant. Those three key fields are what the invoice cases expect
// in the "source row" line.
Rows InvoiceLine(const Variant& vAmount, int32_t lSupplier, const Variant& vCurrency) {
  return {{Version(0x500), vCurrency, Variant(int32_t{41}), Variant(lSupplier),
           Variant(int32_t{0}), Variant(), Variant("note"), Variant("PI-41"),
           Variant(automation::Date::FromParts(2026, 3, 2)), Variant(int32_t{1}),
           Variant(int32_t{9}), Variant(2.0), Variant(5.0), vAmount, Variant(0.0),
           Variant(0.0)}};
}

// Built once, on the first call, and returned by reference. ValuesIn therefore copies from one
// vector, and the lambdas only run later, inside each test.
const std::vector<FailureCase>& Cases() {
  static const std::vector<FailureCase> cases = {
      {"NullInAConvertedColumn", 53,
       [](ImportFixture&, testsupport::FakeExporter& exporter) {
         // In kItemFields order, the fourth value is FLevel, so the Null falls on FLevel. That is
         // the field the context must name.
         exporter.Serve(53, kItemFields,
                        {{Variant(int32_t{5}), Variant("31"), Variant("Steel"), Variant::Null(),
                          Variant(true), Version(0x30)}});
       },
       94, "", "Invalid use of Null",
       {"data type: 53 materials", "source row: 1 of 1 (FItemID = 5, FFullNumber = '31')",
        "field: FLevel = Null"}},
      {"TextInANumberColumn", 54,
       [](ImportFixture&, testsupport::FakeExporter& exporter) {
         // FItemID arrives as the text 'C-7'. The key fields in the context therefore quote it,
         // unlike the numeric FItemID = 5 in the case above.
         exporter.Serve(54, kItemFields,
                        {{Variant("C-7"), Variant("41.001"), Variant("Acme South"),
                          Variant(int32_t{1}), Variant(true), Version(0x31)}});
       },
       13, "", "Type mismatch",
       {"data type: 54 customers", "source row: 1 of 1 (FItemID = 'C-7', FFullNumber = '41.001')",
        "field: FItemID = 'C-7'"}},
      {"AmountBeyondTheCurrencyRange", 111,
       [](ImportFixture& db, testsupport::FakeExporter& exporter) {
         OneSupplierAndMaterial(db);
         // FAmount 1e17 is too large for the currency range. The context prints it as 1E+17.
         // FCurrencyID is Null here, so the fault lies only in the amount.
         exporter.Serve(111, kInvoiceFields, InvoiceLine(Variant(1e17), 7, Variant::Null()));
       },
       6, "", "Overflow",
       {"data type: 111 purchase invoices",
        "source row: 1 of 1 (FInterID = 41, FBillNo = 'PI-41', FEntryID = 1)",
        "field: FAmount = 1E+17"}},
      {"NameLongerThanItsParameter", 2,
       [](ImportFixture&, testsupport::FakeExporter& exporter) {
         // FName is 100 'n's, bound as parameter 4 with a declared size of 80. The context shows a
         // shortened value ending in "..." plus the full length, so a long value does not flood
         // the message.
         exporter.Serve(2, kAccountFields,
                        {{Variant(int32_t{12}), Variant("1002"), Variant(std::string(100, 'n')),
                          Variant(int16_t{1}), Variant(int32_t{0}), Variant(int32_t{1}),
                          Variant(true), Variant(int16_t{1}), Variant::Null(),
                          Variant(int32_t{1}), Variant(int16_t{0}), Version(0x30)}});
       },
       static_cast<int32_t>(0x80040E21), "Microsoft OLE DB Provider for SQL Server",
       "Parameter 4 (adVarWChar(80)): the text has 100 characters, more than the declared size 80",
       {"data type: 2 accounts", "source row: 1 of 1 (FAccountID = 12, FNumber = '1002')",
        "field: FName = 'nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn...' (100 characters), as "
        "parameter 4 (adVarWChar(80))"}},
      {"NumberLongerThanItsColumn", 51,
       [](ImportFixture&, testsupport::FakeExporter& exporter) {
         // FFullNumber is 100 '2's and ends up in column FNumber. Because context parts match as
         // substrings, only the start of the quoted value and the "(100 characters), as column
         // FNumber" tail are checked.
         exporter.Serve(51, kItemFields,
                        {{Variant(int32_t{3}), Variant(std::string(100, '2')), Variant("North"),
                          Variant(int32_t{0}), Variant(true), Version(0x30)}});
       },
       static_cast<int32_t>(0x80040E14), "Microsoft OLE DB Provider for SQL Server",
       "String or binary data would be truncated.",
       {"data type: 51 suppliers", "source row: 1 of 1 (FItemID = 3, FFullNumber = '2222",
        "field: FFullNumber = '2222", "(100 characters), as column FNumber"}},
      {"TwoAccountsWithOneNumber", 2,
       [](ImportFixture& db, testsupport::FakeExporter&) {
         // Accounts 10 and 13 both carry number '1002', and '1002.01' hangs below them at level 2.
         // The root fix-up then gets two rows for one number. The context lists both IDs and says
         // it failed after the last of the 3 rows.
         db.ExecSource("INSERT INTO ps_Account (FAccountID, FNumber, FName, FLevel, FParent) "
                       "VALUES (10, '1002', 'Bank', 1, 0), (13, '1002', 'Bank again', 1, 0), "
                       "(11, '1002.01', 'Bank North', 2, 10)");
       },
       static_cast<int32_t>(0x80040E14), "Microsoft OLE DB Provider for SQL Server",
       "Subquery returned more than 1 value. This is not permitted when the subquery follows =, "
       "!=, <, <= , >, >= or when the subquery is used as an expression.",
       {"data type: 2 accounts", "failed in: the account root fix-up, after the last of 3 source rows",
        "rows at fault: FNumber '1002': FAccountID = 10, FAccountID = 13",
        "hint: two accounts carry one number"}},
      {"MissingParent", 51,
       [](ImportFixture& db, testsupport::FakeExporter&) {
         // A level-1 supplier '21.001' with no '21' in the source, so the parent fix-up leaves
         // FParentID Null.
         db.ExecSource("INSERT INTO ps_Supplier (FItemID, FFullNumber, FName, FLevel) "
                       "VALUES (8, '21.001', 'North Mill', 1)");
       },
       static_cast<int32_t>(0x80040E14), "Microsoft OLE DB Provider for SQL Server",
       "Cannot insert the value NULL into column 'FParentID', table 't_Item'; column does not "
       "allow nulls. UPDATE fails.",
       {"data type: 51 suppliers", "failed in: the item parent fix-up", "column: t_Item.FParentID",
        "rows at fault: suppliers FItemID = 8 (FFullNumber '21.001'): no item '21' one level up",
        "hint: an item's parent is missing"}},
      {"TwoMaterialsWithOneNumber", 53,
       [](ImportFixture& db, testsupport::FakeExporter&) {
         // Two level-0 materials share '31'. The context groups them under the number, and the
         // failure is in the RP item top fix-up.
         db.ExecSource("INSERT INTO ps_Material (FItemID, FFullNumber, FName, FLevel) "
                       "VALUES (9, '31', 'Steel', 0), (10, '31', 'Steel again', 0)");
       },
       static_cast<int32_t>(0x80040E14), "Microsoft OLE DB Provider for SQL Server",
       "Subquery returned more than 1 value. This is not permitted when the subquery follows =, "
       "!=, <, <= , >, >= or when the subquery is used as an expression.",
       {"data type: 53 materials", "failed in: the RP item top fix-up",
        "rows at fault: FFullNumber '31': materials FItemID = 9, materials FItemID = 10",
        "hint: two materials carry one number"}},
      {"MaterialWithoutAMaterialAtLevelOne", 53,
       [](ImportFixture& db, testsupport::FakeExporter&) {
         // Its parent is a supplier: the item tree has it, the materials' own tree has not.
         db.ExecSource("INSERT INTO ps_Supplier (FItemID, FFullNumber, FName, FLevel) "
                       "VALUES (7, '21', 'North', 0)");
         // Importing the supplier first puts '21' into the item tree. The material's parent is
         // then found there, while the materials' own tree still has no level-1 '21', so FTopID
         // stays Null.
         ASSERT_TRUE(db.Import(51));
         db.ExecSource("INSERT INTO ps_Material (FItemID, FFullNumber, FName, FLevel) "
                       "VALUES (9, '21.001', 'Steel', 1)");
       },
       static_cast<int32_t>(0x80040E14), "Microsoft OLE DB Provider for SQL Server",
       "Cannot insert the value NULL into column 'FTopID', table 't_RP_ICItem'; column does not "
       "allow nulls. UPDATE fails.",
       {"data type: 53 materials", "failed in: the RP item top fix-up",
        "column: t_RP_ICItem.FTopID",
        "rows at fault: materials FItemID = 9 (FFullNumber '21.001'): no level-1 material '21'",
        "hint: a material's parent or level-1 top is not a material"}},
      {"MaterialWithoutAMaterialOneLevelUp", 53,
       [](ImportFixture& db, testsupport::FakeExporter&) {
         // Material '31' is imported first, then supplier '31.001'. This way material '31.001.01'
         // finds its level-1 top '31' among the materials, but its one-level-up '31.001' is a
         // supplier.
         db.ExecSource("INSERT INTO ps_Material (FItemID, FFullNumber, FName, FLevel) "
                       "VALUES (9, '31', 'Steel', 0)");
         ASSERT_TRUE(db.Import(53));
         db.ExecSource("INSERT INTO ps_Supplier (FItemID, FFullNumber, FName, FLevel) "
                       "VALUES (7, '31.001', 'North', 1)");
         ASSERT_TRUE(db.Import(51));
         // '31.002' has the material '31' as its parent and is not expected among the rows at
         // fault. '31.001.01' is the one named.
         db.ExecSource("INSERT INTO ps_Material (FItemID, FFullNumber, FName, FLevel) "
                       "VALUES (11, '31.001.01', 'Steel bar', 2), (12, '31.002', 'Wire', 1)");
       },
       static_cast<int32_t>(0x80040E14), "Microsoft OLE DB Provider for SQL Server",
       "Cannot insert the value NULL into column 'FParentID', table 't_RP_ICItem'; column does "
       "not allow nulls. UPDATE fails.",
       {"data type: 53 materials", "failed in: the RP item parent fix-up",
        "column: t_RP_ICItem.FParentID",
        "rows at fault: materials FItemID = 11 (FFullNumber '31.001.01'): no material '31.001' "
        "one level up\nhint: ",
        "hint: a material's parent or level-1 top is not a material"}},
      {"MissingCurrency", 111,
       [](ImportFixture& db, testsupport::FakeExporter&) {
         // Invoice 41 names FCurrencyID 9, which no import has put into the GL. The import itself
         // raises "Invalid CurrencyID" before any provider error.
         OneSupplierAndMaterial(db);
         db.ExecSource("INSERT INTO ps_PurInvoice (FInterID, FBillNo, FDate, FSupplyID, "
                       "FCurrencyID) VALUES (41, 'PI-41', '2026-03-02', 7, 9)");
         db.ExecSource("INSERT INTO ps_PurInvoiceEntry (FInterID, FEntryID, FItemID, FQty, "
                       "FPrice, FAmount) VALUES (41, 1, 9, 2, 5, 10)");
       },
       static_cast<int32_t>(0x80044047), "OPVGLImport.ImportData.UpdateData", "Invalid CurrencyID",
       {"data type: 111 purchase invoices",
        "source row: 1 of 1 (FInterID = 41, FBillNo = 'PI-41', FEntryID = 1)",
        "field: FCurrencyID = 9", "hint: FCurrencyID names a currency the GL does not hold"}},
      {"MissingCurrencyOfAVoucherEntry", 101,
       [](ImportFixture& db, testsupport::FakeExporter&) {
         // Registers the voucher service that data type 101 calls. The group and the accounts 1001
         // and 2001 exist in the GL, so only entry 2's currency 9 is missing. The context
         // therefore points to row 2 of 2.
         family::RegisterVoucherService();
         db.ExecGL("INSERT INTO t_VoucherGroup (FGroupID, FName) VALUES (1, 'G')");
         db.ExecGL("INSERT INTO t_Account (FAccountID, FNumber, FName, FDetail) "
                   "VALUES (1001, '1001', 'Cash', 1), (2001, '2001', 'Payables', 1)");
         db.ExecSource("INSERT INTO ps_Voucher (FInterID, FNumber, FDate, FPeriod, FGroup) "
                       "VALUES (6, 106, '2026-01-05', 1, 1)");
         db.ExecSource("INSERT INTO ps_VoucherEntry (FInterID, FEntryID, FAccountID, "
                       "FCurrencyID, FDC, FAmount, FAmountFor) VALUES "
                       "(6, 1, 1001, 1, 1, 100, 100), (6, 2, 2001, 9, 0, 100, 100)");
       },
       static_cast<int32_t>(0x80044047), "OPVGLVoucher.VoucherUpdate.Create",
       "Currency 9 does not exist.",
       {"data type: 101 vouchers", "source row: 2 of 2 (FInterID = 6, FNumber = 106, FEntryID = 2)",
        "field: FCurrencyID = 9", "hint: FCurrencyID names a currency the GL does not hold"}},
      {"ReferenceTheOnDemandImportCannotFind", 111,
       [](ImportFixture& db, testsupport::FakeExporter&) {
         // FSupplyID 99 exists nowhere in the source suppliers. The on-demand lookup finds nothing
         // and raises from GetNativeID, with class 47 in the description.
         OneSupplierAndMaterial(db);
         db.ExecSource("INSERT INTO ps_PurInvoice (FInterID, FBillNo, FDate, FSupplyID) "
                       "VALUES (41, 'PI-41', '2026-03-02', 99)");
         db.ExecSource("INSERT INTO ps_PurInvoiceEntry (FInterID, FEntryID, FItemID, FQty, "
                       "FPrice, FAmount) VALUES (41, 1, 9, 2, 5, 10)");
       },
       static_cast<int32_t>(0x80044047), "OPVGLImport.ImportData.GetNativeID",
       "FExternID = 99: FItemClassID = 47",
       {"data type: 111 purchase invoices", "source row: 1 of 1 (FInterID = 41",
        "field: FSupplyID = 99", "hint: the source has no item among its suppliers with FItemID 99"}},
      {"MissingParentOfAnItemImportedOnDemand", 111,
       [](ImportFixture& db, testsupport::FakeExporter&) {
         // Supplier 99 now exists, but at level 1 under a '29' the source lacks. The nested
         // supplier import fails in its parent fix-up. The context names data type 51 and adds a
         // "during" line for the outer invoice row.
         OneSupplierAndMaterial(db);
         db.ExecSource("INSERT INTO ps_Supplier (FItemID, FFullNumber, FName, FLevel) "
                       "VALUES (99, '29.001', 'South Mill', 1)");
         db.ExecSource("INSERT INTO ps_PurInvoice (FInterID, FBillNo, FDate, FSupplyID) "
                       "VALUES (41, 'PI-41', '2026-03-02', 99)");
         db.ExecSource("INSERT INTO ps_PurInvoiceEntry (FInterID, FEntryID, FItemID, FQty, "
                       "FPrice, FAmount) VALUES (41, 1, 9, 2, 5, 10)");
       },
       static_cast<int32_t>(0x80040E14), "Microsoft OLE DB Provider for SQL Server",
       "Cannot insert the value NULL into column 'FParentID', table 't_Item'; column does not "
       "allow nulls. UPDATE fails.",
       {"data type: 51 suppliers", "failed in: the item parent fix-up",
        "rows at fault: suppliers FItemID = 99 (FFullNumber '29.001'): no item '29' one level up",
        "during: the on-demand import for 111 purchase invoices, source row 1 of 1 (FInterID = 41, "
        "FBillNo = 'PI-41', FEntryID = 1)"}},
  };
  return cases;
}

// Each FailureCase from Cases() runs as its own test instance.
class ImportFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ImportFailureTest, KeepsTheErrorAndSaysWhereItFailed) {
  const FailureCase& c = GetParam();
  ImportFixture db;
  ScopedFakeExporter exporter;
  // Arranging happens before the snapshot, so rows and imports done as setup belong to the
  // baseline the failed run must leave unchanged.
  c.arrange(db, *exporter.get());
  const std::string sBefore = db.Snapshot();
  try {
    db.Import(c.lDataType);
    FAIL() << "the import did not fail";
  } catch (const automation::Error& e) {
    // The error exactly as the component raises it.
    EXPECT_EQ(e.Number(), c.lNumber);
    EXPECT_EQ(e.Source(), c.sSource);
    EXPECT_EQ(e.Description(), c.sDescription);
    // Beside it, where the run failed.
    const opvgl::RunFailure* failure = opvgl::RunFailureOf(e);
    ASSERT_NE(failure, nullptr);
    std::string sPrinted;
    // All printed lines are joined with newlines so a single part can span two lines, and each
    // part is looked up as a substring.
    for (const std::string& sLine : opvgl::DescribeRunFailure(*failure)) sPrinted += sLine + "\n";
    for (const std::string& sPart : c.context) {
      EXPECT_NE(sPrinted.find(sPart), std::string::npos) << "missing: " << sPart << "\n" << sPrinted;
    }
  }
  // The failed import must leave the databases exactly as they were after arranging.
  EXPECT_EQ(db.Snapshot(), sBefore);
}

// The third argument names each instance after its case, so a failure reads as, for example,
// Faults/ImportFailureTest.KeepsTheErrorAndSaysWhereItFailed/MissingCurrency.
INSTANTIATE_TEST_SUITE_P(Faults, ImportFailureTest, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
