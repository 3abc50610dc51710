// The import run: watermarks, year and period, the access check, the export call, and the
// outcome of a failed run (the ledger and its watermark exactly as before, the error unchanged).
#include <gtest/gtest.h>

#include "fake_exporter.h"
#include "import_fixture.h"
#include "interfaces/security_info.h"
#include "platform/complus/host.h"

namespace {

using automation::Error;
using automation::Variant;
using testsupport::ImportFixture;
using testsupport::Rows;
using testsupport::ScopedFakeExporter;
using testsupport::Version;

constexpr int32_t kInvalidData = static_cast<int32_t>(0x80044047);
constexpr int32_t kNoRight = static_cast<int32_t>(0x80044010);

const std::vector<std::string> kCurrencyFields = {"FCurrencyID", "FNumber",       "FName",
                                                  "FOperator",   "FExchangeRate", "FDeleted",
                                                  "FOperDate"};
Rows Currency(int32_t lID, const std::string& sNumber, Variant vVersion) {
  return {{Variant(lID), Variant(sNumber), Variant("Currency " + sNumber), Variant("*"),
           Variant(1.5), Variant(int32_t{0}), std::move(vVersion)}};
}

const std::vector<std::string> kSupplierFields = {"FItemID", "FFullNumber", "FName",
                                                  "FLevel",  "FDetail",     "FOperDate"};
testsupport::Row Supplier(int32_t lID, const std::string& sNumber, Variant vVersion) {
  return {Variant(lID), Variant(sNumber), Variant("Supplier " + sNumber), Variant(int32_t{0}),
          Variant(true), std::move(vVersion)};
}

class ImportRunTest : public ::testing::Test {
 protected:
  ImportFixture db;
};

TEST_F(ImportRunTest, ReferenceDataAlwaysAsksFromZeroAndStoresNoWatermark) {
  ScopedFakeExporter exporter;
  exporter->Serve(1, kCurrencyFields, Currency(2, "USD", Version(0x7D1)));
  const std::string sBefore = db.Profile("ITOfSupply");

  EXPECT_TRUE(db.Import(1));
  ASSERT_EQ(exporter->calls.size(), 1u);
  EXPECT_EQ(exporter->calls[0].sWatermark, "0x0");
  EXPECT_EQ(db.CountGL("t_Currency"), 3);  // seeded 0 and 1, and 2
  EXPECT_EQ(db.ScalarGL("SELECT COUNT(*) FROM t_SystemProfile WHERE FValue LIKE '0x%'").ToLong(),
            0);
  EXPECT_EQ(db.Profile("ITOfSupply"), sBefore);
}

TEST_F(ImportRunTest, WatermarkIsTheGreatestVersionWhateverTheRowOrder) {
  ScopedFakeExporter exporter;
  db.SetProfile("ITOfSupply", "0x0000000000000001");
  exporter->Serve(51, kSupplierFields,
                  {Supplier(1, "01", Version(0x30)), Supplier(2, "02", Version(0x2FF)),
                   Supplier(3, "03", Version(0x12))});

  EXPECT_TRUE(db.Import(51));
  EXPECT_EQ(exporter->calls[0].sWatermark, "0x0000000000000001");
  EXPECT_EQ(db.Profile("ITOfSupply"), "0x00000000000002FF");
}

TEST_F(ImportRunTest, MissingWatermarkRowIsSentEmptyAndStaysUnsaved) {
  ScopedFakeExporter exporter;
  db.ExecGL("DELETE FROM t_SystemProfile WHERE FCategory = 'GL' AND FKey = 'ITOfSupply'");
  exporter->Serve(51, kSupplierFields, {Supplier(1, "01", Version(0x30))});

  EXPECT_TRUE(db.Import(51));
  EXPECT_EQ(exporter->calls[0].sWatermark, "");
  EXPECT_EQ(db.Profile("ITOfSupply"), "<missing>");
  EXPECT_EQ(db.CountGL("t_Item"), 1);
}

TEST_F(ImportRunTest, NullWatermarkEndsTheRunBeforeTheExportCall) {
  ScopedFakeExporter exporter;
  db.ExecGL("UPDATE t_SystemProfile SET FValue = NULL WHERE FCategory = 'GL' AND FKey = 'ITOfSupply'");
  try {
    db.Import(51);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), automation::kInvalidUseOfNull);
  }
  EXPECT_TRUE(exporter->calls.empty());
}

TEST_F(ImportRunTest, EmptyRowsLeaveLedgerAndWatermarkUntouched) {
  ScopedFakeExporter exporter;
  db.SetProfile("ITOfSupply", "0x0000000000000009");
  exporter->Serve(51, kSupplierFields, {});
  const std::string sBefore = db.Snapshot();

  EXPECT_TRUE(db.Import(51));
  EXPECT_EQ(db.Snapshot(), sBefore);
}

TEST_F(ImportRunTest, NoImportSourceSucceedsWithoutExportComponent) {
  ScopedFakeExporter exporter;
  db.SetProfile("ImportConnectString", "");
  EXPECT_TRUE(db.Import(51));
  EXPECT_EQ(exporter->created, 0);
}

TEST_F(ImportRunTest, YearAndPeriodComeFromTheDataTypesLedger) {
  ScopedFakeExporter exporter;
  db.ExecGL("UPDATE t_SystemProfile SET FValue = '2026' WHERE FKey = 'CurrentYear'");
  db.ExecGL("UPDATE t_SystemProfile SET FValue = '3' WHERE FKey = 'CurrentPeriod'");
  db.ExecGL("UPDATE t_RP_SystemProfile SET FValue = '2031' WHERE FKey = 'FAPCurYear'");
  db.ExecGL("UPDATE t_RP_SystemProfile SET FValue = '7' WHERE FKey = 'FAPCurPeriod'");
  db.ExecGL("UPDATE t_RP_SystemProfile SET FValue = '2032' WHERE FKey = 'FARCurYear'");
  db.ExecGL("UPDATE t_RP_SystemProfile SET FValue = '8' WHERE FKey = 'FARCurPeriod'");
  struct Case { int32_t lDataType, lYear, lPeriod; };
  const Case cases[] = {{51, 2026, 3}, {111, 2031, 7}, {121, 2031, 7}, {112, 2032, 8},
                        {122, 2032, 8}, {999, 2026, 3}};
  for (const Case& c : cases) {
    exporter->Serve(c.lDataType, {"FOperDate"}, {});
    EXPECT_TRUE(db.Import(c.lDataType));
    EXPECT_EQ(exporter->calls.back().lYear, c.lYear) << c.lDataType;
    EXPECT_EQ(exporter->calls.back().lPeriod, c.lPeriod) << c.lDataType;
  }
}

TEST_F(ImportRunTest, BadYearOrPeriodEndsTheRunBeforeTheExportCall) {
  ScopedFakeExporter exporter;
  struct Case { const char* sValue; int32_t lNumber; };
  const Case cases[] = {{"0", kInvalidData}, {"-1", kInvalidData}, {"", 13}, {"x", 13}};
  for (const Case& c : cases) {
    db.ExecGL(std::string("UPDATE t_SystemProfile SET FValue = '") + c.sValue +
              "' WHERE FKey = 'CurrentPeriod'");
    try {
      db.Import(51);
      ADD_FAILURE() << "no error for " << c.sValue;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), c.lNumber) << c.sValue;
      if (c.lNumber == kInvalidData) {
        EXPECT_EQ(e.Source(), "OPVGLImport.ImportData.Import");
        EXPECT_EQ(e.Description(), "年期数据有误.");
      }
    }
  }
  EXPECT_EQ(exporter->created, 0);
}

// A security service that answers False instead of raising.
struct SilentRefusal : opvbase::SecurityInfo {
  Variant GetCurrentUserID() override { return Variant(int32_t{16}); }
  bool IsAdministrator(const Variant&) override { return false; }
  bool AccessCheck(const std::string&, int32_t&, int32_t&, int32_t&, bool,
                   std::string&) override {
    return false;
  }
};

TEST_F(ImportRunTest, FalseAnswerOfTheAccessCheckIsARefusal) {
  ScopedFakeExporter exporter;
  automation::ScopedRegistration security(opvbase::kSecurityInfoProgId, [] {
    return automation::ObjectPtr(std::make_shared<SilentRefusal>());
  });
  const std::string sBefore = db.Snapshot();
  try {
    db.Import(51);
    ADD_FAILURE() << "no refusal";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kNoRight);
  }
  EXPECT_EQ(exporter->created, 0);
  EXPECT_EQ(db.Snapshot(), sBefore);
}

TEST_F(ImportRunTest, UnknownDataTypeWalksRowsWithoutWriting) {
  ScopedFakeExporter exporter;
  exporter->Serve(77, {"FOperDate"}, {{Version(5)}, {Version(6)}});
  const std::string sBefore = db.Snapshot();
  EXPECT_TRUE(db.Import(77));
  EXPECT_EQ(exporter->calls[0].sWatermark, "");
  EXPECT_EQ(db.Snapshot(), sBefore);
}

// ---- Atomic runs ----------------------------------------------------------------------------

struct FailureCase {
  const char* sName;
  std::function<void(ImportFixture&, testsupport::FakeExporter&,
                     const std::shared_ptr<opvgl::ImportData>&)>
      arrange;
  int32_t lNumber;
  const char* sSource;  // nullptr: not checked
  const char* sDescription;
  int32_t lDataType = 51;  // the data type imported
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.sName; }

class AtomicRunTest : public ImportRunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(AtomicRunTest, FailedRunLeavesTheLedgerExactlyAsItWas) {
  const FailureCase& c = GetParam();
  ScopedFakeExporter exporter;
  db.SetProfile("ITOfSupply", "0x0000000000000001");
  auto pImport = db.NewImportData();
  c.arrange(db, *exporter.get(), pImport);
  const std::string sBefore = db.Snapshot();
  try {
    db.Import(pImport, c.lDataType);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), c.lNumber);
    if (c.sSource != nullptr) {
      EXPECT_EQ(e.Source(), c.sSource);
    }
    if (c.sDescription != nullptr) {
      EXPECT_EQ(e.Description(), c.sDescription);
    }
  }
  EXPECT_EQ(db.Snapshot(), sBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, AtomicRunTest,
    ::testing::Values(
        FailureCase{"BadTimestampOnThirdRow",
                    [](ImportFixture&, testsupport::FakeExporter& e, const auto&) {
                      Variant::Bytes seven(7, 0x01);
                      e.Serve(51, kSupplierFields,
                              {Supplier(1, "01", Version(0x30)), Supplier(2, "01.01", Version(0x31)),
                               Supplier(3, "02", Variant(seven))});
                    },
                    kInvalidData, "OPVGLImport.ImportData.GetTimeString", "Invalid TimeStamp."},
        FailureCase{"StatementRejected",
                    [](ImportFixture&, testsupport::FakeExporter& e, const auto&) {
                      testsupport::Row tooLong = Supplier(2, "02", Version(0x31));
                      tooLong[1] = Variant(std::string(100, '9'));  // t_Item.FNumber holds 80
                      e.Serve(51, kSupplierFields, {Supplier(1, "01", Version(0x30)), tooLong});
                    },
                    static_cast<int32_t>(0x80040E14), nullptr, nullptr},
        FailureCase{"ExportComponentRaises",
                    [](ImportFixture&, testsupport::FakeExporter& e, const auto&) {
                      e.FailWith(Error(-2147205000, "Q9IExp.DataExport.GetData", "source offline"));
                    },
                    -2147205000, "Q9IExp.DataExport.GetData", "source offline"},
        FailureCase{"FailureAfterCompletedNestedImport",
                    [](ImportFixture& f, testsupport::FakeExporter& e, const auto& pImport) {
                      // The source holds material 7; the outer run imports it on demand, then
                      // meets a bad row.
                      f.ExecSource("INSERT INTO ps_Material (FItemID, FFullNumber, FName, FLevel, "
                                   "FDetail) VALUES (7, '01', 'Steel', 0, 1)");
                      e.Serve(51, kSupplierFields,
                              {Supplier(1, "01", Version(0x30)),
                               Supplier(2, "02", Variant(Variant::Bytes(9, 0x02)))});
                      std::weak_ptr<opvgl::ImportData> wImport = pImport;
                      e.onGetData = [wImport](int32_t lDataType) {
                        if (lDataType != 51) return;
                        auto pOwner = wImport.lock();
                        // Stands for a document writer resolving a material during the run.
                        ado::ConnectionPtr pConnection = pOwner->DataSource->Connection();
                        EXPECT_GT(pOwner->GetNativeID(53, 7, pConnection), 0);
                      };
                    },
                    kInvalidData, "OPVGLImport.ImportData.GetTimeString", "Invalid TimeStamp."},
        FailureCase{"SecondMissAfterOnDemandImportInAnInvoice",
                    [](ImportFixture& f, testsupport::FakeExporter& e, const auto&) {
                      // The invoice's supplier is imported on demand (a nested run that votes
                      // complete); its material is a second miss, which ends the run.
                      f.ExecSource("INSERT INTO ps_Supplier (FItemID, FFullNumber, FName, FLevel, "
                                   "FDetail) VALUES (7, '21', 'O''Neill Steel Works', 0, 1)");
                      e.Serve(111,
                              {"FInterID", "FBillNo", "FDate", "FSupplyID", "FTranType",
                               "FGLInterID", "FNote", "FCurrencyID", "FItemID", "FQty", "FPrice",
                               "FAmount", "FTaxRate", "FTaxAmount", "FOperDate"},
                              {{Variant(int32_t{1}), Variant("PI-1"), Variant("2026-01-05"),
                                Variant(int32_t{7}), Variant(int32_t{0}), Variant::Null(),
                                Variant::Null(), Variant(int32_t{1}), Variant(int32_t{8}),
                                Variant(int32_t{2}), Variant(10.0), Variant(20.0),
                                Variant(int32_t{13}), Variant(2.6), Version(0x40)}});
                    },
                    kInvalidData, "OPVGLImport.ImportData.GetNativeID",
                    "FExternID = 8: FItemClassID = 48", 111}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return param.param.sName; });

}  // namespace
