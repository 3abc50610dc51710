// Purchase (111) and sales (112) invoice writers end to end: rows served by a controlled export
// component, Import through the host, GL tables checked.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fake_exporter.h"
#include "import_fixture.h"
#include "invoice_test_support.h"
#include "services/messages.h"
#include "writers/record_loop.h"

namespace {

using automation::Currency;
using automation::Variant;
using testsupport::ImportFixture;
using testsupport::Row;
using testsupport::Rows;
using testsupport::ScopedFakeExporter;
using testsupport::Version;

// The two kinds differ in data type, tables and the references of the header.
struct Kind {
  int32_t lDataType;
  const char* sHeader;
  const char* sLines;
  int32_t lSpecialTranType;  // the FTranType that gives invoice type 3
};
// Names the kind in test listings (instead of a dump of its bytes).
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.sHeader; }
const Kind kPurchase{111, "ICPurBill", "ICPurEntry", 75};
const Kind kSales{112, "STInvoice", "STInvoiceDetail", 80};

const std::vector<std::string> kFields = {
    "FOperDate", "FCurrencyID", "FInterID", "FSupplyID", "FEmpID", "FDeptID", "FCustID",
    "FTranType", "FGLInterID", "FNote", "FBillNo", "FDate", "FTaxAmount", "FAmount", "FQty",
    "FTaxRate", "FPrice", "FItemID"};

struct Header {
  int32_t lInterID;
  Variant vCurrency = Variant::Null();
  Variant vTranType = Variant(int32_t{0});
  Variant vGLInterID = Variant::Null();
  std::string sBillNo = "B-1";
  Variant vNote = Variant::Null();
};
struct Line {
  double dAmount;
  double dTax = 0;
  double dQty = 1;
};

Rows Invoice(const Header& h, const std::vector<Line>& lines) {
  Rows rows;
  for (const Line& l : lines) {
    rows.push_back(Row{Version(0x100 + static_cast<uint64_t>(h.lInterID)), h.vCurrency,
                       Variant(h.lInterID), Variant(int32_t{5}), Variant(int32_t{21}),
                       Variant(int32_t{31}), Variant(int32_t{41}), h.vTranType, h.vGLInterID,
                       h.vNote, Variant(h.sBillNo),
                       Variant(automation::Date::FromParts(2026, 3, 4)), Variant(l.dTax),
                       Variant(l.dAmount), Variant(l.dQty), Variant(0.17), Variant(2.5),
                       Variant(int32_t{11})});
  }
  return rows;
}

class InvoiceWriterTest : public ::testing::TestWithParam<Kind> {
 protected:
  InvoiceWriterTest() : items(doctest::AddBaseItems(db)) {}

  void Serve(const Rows& rows) { exporter->Serve(GetParam().lDataType, kFields, rows); }
  bool Import() { return db.Import(GetParam().lDataType); }
  std::string Header() const { return GetParam().sHeader; }
  std::string Lines() const { return GetParam().sLines; }
  // The header's amount columns in the invoice currency: (amount, tax).
  std::pair<Currency, Currency> TotalsFor(int32_t lInvoiceID) const {
    const bool bPurchase = GetParam().lDataType == 111;
    Row row = db.QueryGL(std::string("Select ") +
                         (bPurchase ? "FTotalAmountFor" : "FAmountFor") + ", FTaxFor From " +
                         Header() + " Where FInvoiceID = " + std::to_string(lInvoiceID))
                  .at(0);
    return {row[0].ToCurrency(), row[1].ToCurrency()};
  }
  int64_t LineCount(int32_t lInvoiceID) const {
    return db.ScalarGL("Select Count(*) From " + Lines() + " Where FInvoiceID = " +
                       std::to_string(lInvoiceID))
        .ToLongLong();
  }

  ImportFixture db;
  ScopedFakeExporter exporter;
  doctest::BaseItems items;
};

TEST_P(InvoiceWriterTest, SecondImportReplacesTheInvoiceAndItsLines) {
  Serve(Invoice({.lInterID = 1}, {{10}, {20}, {30}}));
  ASSERT_TRUE(Import());
  Serve(Invoice({.lInterID = 1, .sBillNo = "B-1b"}, {{40}}));
  ASSERT_TRUE(Import());
  EXPECT_EQ(db.CountGL(Header()), 1);
  EXPECT_EQ(LineCount(1), 1);  // the lines the source dropped are gone
  EXPECT_EQ(TotalsFor(1).first, Currency::FromInt(40));
  EXPECT_EQ(db.ScalarGL("Select FNumber From " + Header()).ToString(), "B-1b");
}

TEST_P(InvoiceWriterTest, EachInvoiceTotalsItsOwnLinesAcrossOneLineAndLastDocuments) {
  // A one-line invoice first, a two-line one, and a one-line invoice that ends the rows.
  Serve(doctest::Concat({Invoice({.lInterID = 1}, {{1, 0.1}}), Invoice({.lInterID = 2}, {{2, 0.2}, {3, 0.3}}),
                Invoice({.lInterID = 3}, {{4, 0.4}})}));
  ASSERT_TRUE(Import());
  EXPECT_EQ(db.CountGL(Header()), 3);
  const std::vector<std::pair<double, double>> expected = {{1, 0.1}, {5, 0.5}, {4, 0.4}};
  for (int32_t id = 1; id <= 3; ++id) {
    auto [amount, tax] = TotalsFor(id);
    EXPECT_EQ(amount, Currency::FromDouble(expected[static_cast<size_t>(id - 1)].first)) << id;
    EXPECT_EQ(tax, Currency::FromDouble(expected[static_cast<size_t>(id - 1)].second)) << id;
  }
  EXPECT_EQ(LineCount(1), 1);
  EXPECT_EQ(LineCount(2), 2);
  EXPECT_EQ(LineCount(3), 1);
}

TEST_P(InvoiceWriterTest, InvoiceTypeThreeOnlyForTheKindsTransactionType) {
  const int32_t lOther = GetParam().lSpecialTranType == 75 ? 80 : 75;
  Serve(doctest::Concat({Invoice({.lInterID = 1, .vTranType = Variant(GetParam().lSpecialTranType)}, {{1}}),
                Invoice({.lInterID = 2, .vTranType = Variant(lOther)}, {{1}}),
                Invoice({.lInterID = 3, .vTranType = Variant::Null()}, {{1}})}));
  ASSERT_TRUE(Import());
  Rows rows = db.QueryGL("Select FType From " + Header() + " Order By FInvoiceID");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0].ToLong(), 3);
  EXPECT_EQ(rows[1][0].ToLong(), 1);
  EXPECT_EQ(rows[2][0].ToLong(), 1);
}

TEST_P(InvoiceWriterTest, HeaderTakesVoucherCurrencyAndRateDefaults) {
  db.ExecGL("Insert Into t_Voucher (FDate, FYear, FPeriod, FGroupID, FNumber) "
            "Values ('2026-03-01', 2026, 3, 4, 1)");
  const int32_t lVoucher = db.ScalarGL("Select FVoucherID From t_Voucher").ToLong();
  Serve(doctest::Concat({Invoice({.lInterID = 1, .sBillNo = "O'Neil", .vNote = Variant("it's")}, {{10, 1}}),
                Invoice({.lInterID = 2, .vCurrency = Variant(int32_t{2}),
                         .vGLInterID = Variant(lVoucher)},
                        {{10, 1}})}));
  ASSERT_TRUE(Import());
  Rows rows = db.QueryGL("Select FVoucherID, FGroupID, FCurrencyID, FExchangeRate, FNumber, "
                         "FExplanation, FYear, FPreparer, FChecker From " +
                         Header() + " Order By FInvoiceID");
  ASSERT_EQ(rows.size(), 2u);
  // FGLInterID Null: voucher 0 and group 0; FCurrencyID Null: currency 1 at its rate.
  EXPECT_EQ(rows[0][0].ToLong(), 0);
  EXPECT_EQ(rows[0][1].ToLong(), 0);
  EXPECT_EQ(rows[0][2].ToLong(), 1);
  EXPECT_EQ(rows[0][3].ToDouble(), 1.0);
  EXPECT_EQ(rows[0][4].ToString(), "O'Neil");
  EXPECT_EQ(rows[0][5].ToString(), "it's");
  EXPECT_EQ(rows[0][6].ToLong(), 2026);
  EXPECT_EQ(rows[0][7].ToLong(), 16);
  EXPECT_EQ(rows[0][8].ToLong(), -1);
  EXPECT_EQ(rows[1][0].ToLong(), lVoucher);
  EXPECT_EQ(rows[1][1].ToLong(), 4);
  EXPECT_EQ(rows[1][2].ToLong(), 2);
  EXPECT_EQ(rows[1][3].ToDouble(), 7.5);
  Row line = db.QueryGL("Select FAmount, FAmountFor, FPriceFor, FPrice, FProductID From " +
                        Lines() + " Where FInvoiceID = 2")
                 .at(0);
  EXPECT_EQ(line[0].ToCurrency(), Currency::FromInt(75));
  EXPECT_EQ(line[1].ToCurrency(), Currency::FromInt(10));
  EXPECT_EQ(line[2].ToDouble(), 2.5);
  EXPECT_EQ(line[3].ToDouble(), 18.75);
  EXPECT_EQ(line[4].ToLong(), items.material);
}

TEST_P(InvoiceWriterTest, MissingCurrencyEndsTheRunBeforeTheInvoiceIsWritten) {
  Serve(Invoice({.lInterID = 1, .vCurrency = Variant(int32_t{99})}, {{10}}));
  struct Tables : opvgl::RunObserver {
    void OnRowsWritten(const std::string& sTable, int64_t) override { written.push_back(sTable); }
    std::vector<std::string> written;
  } observer;
  opvgl::RunObserver* pPrevious = opvgl::SetRunObserver(&observer);
  const std::string sBefore = db.Snapshot();
  try {
    Import();
    ADD_FAILURE() << "Import succeeded";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), opvgl::kErrInvalidData);
    EXPECT_EQ(e.Source(), "OPVGLImport.ImportData.UpdateData");
    EXPECT_EQ(e.Description(), "Invalid CurrencyID");
  }
  opvgl::SetRunObserver(pPrevious);
  EXPECT_TRUE(observer.written.empty());
  EXPECT_EQ(db.Snapshot(), sBefore);
}

TEST_P(InvoiceWriterTest, AmountsAreRoundedHalfToEvenBeforeTheyAreSummed) {
  // 10.00005 rounds to 10.0000 and 0.00015 to 0.0002 on each line; summing first would give
  // 20.0001 and 0.0003.
  Serve(Invoice({.lInterID = 1}, {{10.00005, 0.00015}, {10.00005, 0.00015}}));
  ASSERT_TRUE(Import());
  auto [amount, tax] = TotalsFor(1);
  EXPECT_EQ(amount, Currency::FromInt(20));
  EXPECT_EQ(tax, Currency::FromRaw(4));
  Row line = db.QueryGL("Select FAmountFor, FTaxFor, FAmountIncludeTaxFor From " + Lines()).at(0);
  EXPECT_EQ(line[0].ToCurrency(), Currency::FromInt(10));
  EXPECT_EQ(line[1].ToCurrency(), Currency::FromRaw(2));
  EXPECT_EQ(line[2].ToCurrency(), Currency::FromRaw(100002));
}

INSTANTIATE_TEST_SUITE_P(Kinds, InvoiceWriterTest, ::testing::Values(kPurchase, kSales),
                         [](const auto& paramInfo) {
                           return std::string(paramInfo.param.lDataType == 111 ? "Purchase" : "Sales");
                         });

// The sales header stores its amounts including tax: exactly FAmountFor + FTaxFor, and the
// rated totals each rounded to four decimals, then added.
TEST(SalesInvoiceHeaderTest, AmountIncludingTaxIsTheExactSumOfAmountAndTax) {
  ImportFixture db;
  ScopedFakeExporter exporter;
  doctest::AddBaseItems(db);
  db.ExecGL("Update t_Currency Set FExchangeRate = 1.23456 Where FCurrencyID = 2");
  exporter->Serve(112, kFields,
                  Invoice({.lInterID = 7, .vCurrency = Variant(int32_t{2})},
                          {{0.1, 0.017}, {0.2, 0.034}, {1234.5678, 209.8765}}));
  ASSERT_TRUE(db.Import(112));
  Row row = db.QueryGL("Select FAmountFor, FTaxFor, FAmountIncludeTaxFor, FAmount, FTax, "
                       "FAmountIncludeTax From STInvoice Where FInvoiceID = 7")
                .at(0);
  const Currency cAmountFor = row[0].ToCurrency();
  const Currency cTaxFor = row[1].ToCurrency();
  EXPECT_EQ(cAmountFor, Currency::FromString("1234.8678"));
  EXPECT_EQ(cTaxFor, Currency::FromString("209.9275"));
  EXPECT_EQ(row[2].ToCurrency(), cAmountFor + cTaxFor);
  EXPECT_EQ(row[5].ToCurrency(), Currency::FromDouble(cAmountFor.ToDouble() * 1.23456) +
                                     Currency::FromDouble(cTaxFor.ToDouble() * 1.23456));
  // The lines' amounts including tax in the invoice currency add up to the header's.
  EXPECT_EQ(db.ScalarGL("Select Sum(FAmountIncludeTaxFor) From STInvoiceDetail").ToCurrency(),
            cAmountFor + cTaxFor);
}

}  // namespace

namespace {

// A rate imported from the source keeps its decimal value: 7.1 as a single-precision number is
// 7.0999999046, which put 15,016.50 at 106,617.1486 instead of 106,617.15.
TEST(InvoiceRateTest, ImportedRateRatesTheInvoiceExactly) {
  ImportFixture db;
  doctest::AddBaseItems(db);
  db.ExecSource("INSERT INTO ps_Currency (FCurrencyID, FNumber, FName, FOperator, FExchangeRate) "
                "VALUES (3, 'HKD', 'Dollar', '*', 7.1)");
  ASSERT_TRUE(db.Import(1));
  ScopedFakeExporter exporter;
  exporter->Serve(112, kFields,
                  Invoice({.lInterID = 9, .vCurrency = Variant(int32_t{3})}, {{15016.50}}));
  ASSERT_TRUE(db.Import(112));
  Row row = db.QueryGL("Select FAmountIncludeTax, FExchangeRate From STInvoice "
                       "Where FInvoiceID = 9")
                .at(0);
  EXPECT_EQ(row[0].ToCurrency(), Currency::FromString("106617.15"));
  EXPECT_EQ(row[1].ToDouble(), 7.1);
}

}  // namespace
