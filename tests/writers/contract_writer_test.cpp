// Purchase (121) and sales (122) contract writers end to end: rows served by a controlled
// export component, Import through the host, t_RPContract checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_exporter.h"
#include "import_fixture.h"
#include "invoice_test_support.h"

namespace {

using automation::Currency;
using automation::Variant;
using testsupport::ImportFixture;
using testsupport::Row;
using testsupport::Rows;
using testsupport::ScopedFakeExporter;
using testsupport::Version;

const std::vector<std::string> kFields = {"FOperDate", "FCurrencyID", "FInterID", "FEmpID",
                                          "FDeptID",   "FSupplyID",   "FCustID",  "FBillNo",
                                          "FAmount"};

Rows Order(int32_t lInterID, const std::vector<double>& amounts,
           Variant vCurrency = Variant::Null(), const std::string& sBillNo = "PO-1") {
  Rows rows;
  for (double dAmount : amounts) {
    rows.push_back(Row{Version(0x200 + static_cast<uint64_t>(lInterID)), vCurrency,
                       Variant(lInterID), Variant(int32_t{21}), Variant(int32_t{31}),
                       Variant(int32_t{5}), Variant(int32_t{41}), Variant(sBillNo),
                       Variant(dAmount)});
  }
  return rows;
}

class ContractWriterTest : public ::testing::TestWithParam<int32_t> {
 protected:
  ContractWriterTest() : items(doctest::AddBaseItems(db)) {}
  bool Purchase() const { return GetParam() == 121; }
  void Serve(const Rows& rows) { exporter->Serve(GetParam(), kFields, rows); }
  Row Contract(int32_t lID) const {
    return db.QueryGL("Select FContractNo, FContractTypeID, FCurrencyID, FCustomer, FDepartMent, "
                      "FEmployee, FExchangeRate, FContractName, FReceiveAmount, "
                      "FReceiveAmountFor, FTotalAmount, FTotalAmountFor, FRP "
                      "From t_RPContract Where FContractID = " + std::to_string(lID))
        .at(0);
  }

  ImportFixture db;
  ScopedFakeExporter exporter;
  doctest::BaseItems items;
};

TEST_P(ContractWriterTest, ContractCarriesTheOrdersHeaderAndTotal) {
  Serve(doctest::Concat({Order(1, {10.00005, 10.00005}, Variant::Null(), "O'1"),
                Order(2, {3.5}, Variant(int32_t{2}))}));
  ASSERT_TRUE(db.Import(GetParam()));
  Row first = Contract(1);
  EXPECT_EQ(first[0].ToString(), "O'1");
  EXPECT_EQ(first[1].ToLong(), Purchase() ? 2 : 1);
  EXPECT_EQ(first[2].ToLong(), 1);
  // The counterparty goes to FCustomer: the supplier of a purchase order.
  EXPECT_EQ(first[3].ToLong(), Purchase() ? items.supplier : items.customer);
  EXPECT_EQ(first[4].ToLong(), items.department);
  EXPECT_EQ(first[5].ToLong(), items.employee);
  EXPECT_EQ(first[7].ToString(), "");
  EXPECT_EQ(first[8].ToCurrency(), Currency());
  EXPECT_EQ(first[9].ToCurrency(), Currency());
  // Each amount is rounded half to even before it is added.
  EXPECT_EQ(first[11].ToCurrency(), Currency::FromInt(20));
  EXPECT_EQ(first[12].ToLong(), Purchase() ? 0 : 1);
  Row second = Contract(2);
  EXPECT_EQ(second[2].ToLong(), 2);
  EXPECT_EQ(second[6].ToDouble(), 7.5);
  EXPECT_EQ(second[10].ToCurrency(), Currency::FromString("26.25"));
  EXPECT_EQ(second[11].ToCurrency(), Currency::FromString("3.5"));
}

TEST_P(ContractWriterTest, SecondImportReplacesTheContractAndDropsItsLines) {
  Serve(Order(1, {10, 20}));
  ASSERT_TRUE(db.Import(GetParam()));
  db.ExecGL("Insert Into t_RPContractDetail (FContractID, FItemID) Values (1, 3)");
  Serve(Order(1, {5}, Variant::Null(), "PO-1b"));
  ASSERT_TRUE(db.Import(GetParam()));
  EXPECT_EQ(db.CountGL("t_RPContract"), 1);
  EXPECT_EQ(db.CountGL("t_RPContractDetail"), 0);
  EXPECT_EQ(Contract(1)[0].ToString(), "PO-1b");
  EXPECT_EQ(Contract(1)[11].ToCurrency(), Currency::FromInt(5));
}

TEST_P(ContractWriterTest, RowsThatAreNotConsecutiveFormTwoDocumentsAndTheSecondWins) {
  Serve(doctest::Concat({Order(1, {10}), Order(2, {1}), Order(1, {7, 8})}));
  ASSERT_TRUE(db.Import(GetParam()));
  EXPECT_EQ(db.CountGL("t_RPContract"), 2);
  EXPECT_EQ(Contract(1)[11].ToCurrency(), Currency::FromInt(15));
}

TEST_P(ContractWriterTest, GuardNeverDeletesTheContractOfTheOtherKind) {
  // A contract of the other kind holds id 1; the key of t_RPContract refuses the new one.
  db.ExecGL(std::string("Set Identity_Insert t_RPContract ON ") +
            "Insert Into t_RPContract (FContractID, FContractNo, FRP) Values (1, 'OTHER', " +
            (Purchase() ? "1" : "0") + ") Set Identity_Insert t_RPContract OFF");
  Serve(Order(1, {10}));
  EXPECT_THROW(db.Import(GetParam()), automation::Error);
  EXPECT_EQ(db.CountGL("t_RPContract"), 1);
  EXPECT_EQ(Contract(1)[0].ToString(), "OTHER");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ContractWriterTest, ::testing::Values(121, 122),
                         [](const auto& paramInfo) {
                           return std::string(paramInfo.param == 121 ? "Purchase" : "Sales");
                         });

}  // namespace
