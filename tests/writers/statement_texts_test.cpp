// The statement texts that the writers send, word for word. The texts are the system's own and
// must not drift when the code that builds them changes: a real SQL Server and the traces of a
// ledger's administrator see exactly these. Every writer runs on fixed rows through Import (the
// items twice: inserts, then updates; an invoice twice: the second replaces the first), and a
// run observer records each statement as it goes to the ledger. The expected texts are in
// statement_texts.expected, one statement a line after its data type (some end in a blank, as
// the statements do); PRINT_STATEMENTS=1 prints the recorded texts in that form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../support/test_helpers.h"
#include "fake_exporter.h"
#include "import_fixture.h"
#include "source_tree.h"
#include "writers/record_loop.h"

namespace {

using automation::Variant;
using testsupport::ImportFixture;
using testsupport::Row;
using testsupport::Rows;
using testsupport::ScopedFakeExporter;
using testsupport::Version;

class StatementRecorder : public opvgl::RunObserver {
 public:
  StatementRecorder() : previous_(opvgl::SetRunObserver(this)) {}
  ~StatementRecorder() override { opvgl::SetRunObserver(previous_); }
  void OnStatement(const std::string& sText) override {
    texts.push_back(std::to_string(iDataType) + ": " + sText);
  }
  int32_t iDataType = 0;
  std::vector<std::string> texts;

 private:
  opvgl::RunObserver* previous_;
};

Variant I(int32_t l) { return Variant(l); }
Variant S(const char* s) { return Variant(std::string(s)); }

const std::vector<std::string> kItemFields = {"FOperDate", "FItemID", "FName", "FFullNumber",
                                             "FDetail", "FLevel", "FSex"};
const std::vector<std::string> kDocumentFields = {
    "FOperDate", "FCurrencyID", "FInterID", "FSupplyID", "FEmpID", "FDeptID", "FCustID",
    "FTranType", "FGLInterID", "FNote", "FBillNo", "FDate", "FTaxAmount", "FAmount", "FQty",
    "FTaxRate", "FPrice", "FItemID"};

// A document row: its lines name the items that the item imports made (source id = data type).
// Purchases are in the ledger's currency (FCurrencyID Null), sales in currency 2 (rate 7.5).
Row DocumentRow(int32_t iDataType, int32_t lInterID, Variant vGLInterID, double dAmount) {
  const Variant vCurrency = iDataType == 112 || iDataType == 122 ? I(2) : Variant::Null();
  return Row{Version(0x100), vCurrency, I(lInterID), I(51), I(55), I(56), I(54), I(75),
             vGLInterID, S("note's"), S("B-7"), Variant(automation::Date::FromParts(2026, 3, 4)),
             Variant(1.25), Variant(dAmount), Variant(2.0), Variant(0.17), Variant(2.5), I(53)};
}

TEST(StatementTextsTest, WritersSendTheirStatementsWordForWord) {
  ImportFixture db;
  ScopedFakeExporter exporter;
  StatementRecorder recorder;
  auto run = [&](int32_t iDataType, const std::vector<std::string>& fields, const Rows& rows) {
    exporter->Serve(iDataType, fields, rows);
    recorder.iDataType = iDataType;
    ASSERT_TRUE(db.Import(iDataType)) << iDataType;
  };

  run(1, {"FOperDate", "FCurrencyID", "FNumber", "FName", "FOperator", "FExchangeRate", "FDeleted"},
      {Row{Version(1), I(2), S("USD"), S("Dollar"), S("*"), Variant(7.5), I(0)},
       Row{Version(2), I(3), S("EUR"), S("Euro"), S("*"), Variant(8.0), I(1)}});
  run(2, {"FOperDate", "FAccountID", "FNumber", "FName", "FLevel", "FParent", "FGroup", "FDetail",
          "FDC", "FHelperCode", "FCurrencyID", "FDeleted"},
      {Row{Version(1), I(1001), S("1001"), S("Cash"), I(1), I(0), I(1), I(1), I(1), S("xj"), I(1),
           I(0)}});
  run(3, {"FOperDate", "FGroupID", "FName", "FDRange", "FCRange", "FDCRange", "FNDRange",
          "FNCRange", "FNDCRange", "FGroupType"},
      {Row{Version(1), I(5), S("Rec"), S("1"), S("2"), S("3"), S("4"), S("5"), S("6"), I(0)}});
  run(4, {"FOperDate", "FItemID", "FID", "FName", "FDeleted"},
      {Row{Version(1), I(9), I(19), S("Draft"), I(0)}, Row{Version(2), I(8), I(18), S("Old"), I(1)}});
  run(52, {"FOperDate", "FItemID", "FNumber", "FName", "FDeleted"},
      {Row{Version(1), I(6), S("BOX"), S("Box"), I(0)}, Row{Version(2), I(7), S("BAG"), S("Bag"), I(1)}});
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t iDataType : {51, 53, 54, 55, 56}) {
      run(iDataType, kItemFields,
          {Row{Version(1), I(iDataType), S("O'Neil"), S("01.02"), I(1), I(0), I(1)}});
    }
  }
  for (int32_t iDataType : {111, 112}) {
    run(iDataType, kDocumentFields,
        {DocumentRow(iDataType, 7, Variant::Null(), 10.125),
         DocumentRow(iDataType, 7, Variant::Null(), 20)});
    run(iDataType, kDocumentFields, {DocumentRow(iDataType, 7, I(3), 30)});
  }
  run(121, kDocumentFields,
      {DocumentRow(121, 8, Variant::Null(), 10.125), DocumentRow(121, 8, Variant::Null(), 20)});
  run(122, kDocumentFields, {DocumentRow(122, 9, Variant::Null(), 10.125)});

  std::istringstream expected(testsupport::ReadFile(testsupport::TestPath("writers/statement_texts.expected")));
  std::vector<std::string> lines;
  for (std::string sLine; std::getline(expected, sLine);) lines.push_back(sLine);
  if (std::getenv("PRINT_STATEMENTS") != nullptr) {
    for (const std::string& s : recorder.texts) std::printf("%s\n", s.c_str());
  }
  for (size_t i = 0; i < std::max(lines.size(), recorder.texts.size()); ++i) {
    EXPECT_EQ(i < recorder.texts.size() ? recorder.texts[i] : "(none)",
              i < lines.size() ? lines[i] : "(none)")
        << "statement " << i + 1;
  }
}

}  // namespace
