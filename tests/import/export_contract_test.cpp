// What the import run hands to the services it calls and takes back from them: the access
// check of each data type, the connection string of the export call, the by-reference
// arguments of GetData, and the export component the object holds after its runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_exporter.h"
#include "family/security/security_info.h"
#include "import_fixture.h"
#include "interfaces/security_info.h"
#include "platform/automation/registry.h"

namespace {

using automation::Variant;
using testsupport::FakeExporter;
using testsupport::ImportFixture;

struct AccessCheckCall {
  std::string sDsn;
  int32_t lObjectType, lObjectID, lAccessMask;
  bool bRaiseError;
  std::string sProcName;
};

// The security stand-in, recording each AccessCheck before it answers.
class RecordingSecurity : public family::SecurityInfoStandIn {
 public:
  explicit RecordingSecurity(std::vector<AccessCheckCall>* pCalls) : calls_(pCalls) {}
  bool AccessCheck(const std::string& sDsn, int32_t& lObjectType, int32_t& lObjectID,
                   int32_t& lAccessMask, bool bRaiseError, std::string& sProcName) override {
    calls_->push_back({sDsn, lObjectType, lObjectID, lAccessMask, bRaiseError, sProcName});
    return family::SecurityInfoStandIn::AccessCheck(sDsn, lObjectType, lObjectID, lAccessMask,
                                                    bRaiseError, sProcName);
  }

 private:
  std::vector<AccessCheckCall>* calls_;
};

// The controlled export component, recording the connection string of GetData and letting a
// test change the by-reference arguments.
class RecordingExporter : public FakeExporter {
 public:
  ado::RecordsetPtr GetData(std::string& sConnectString, int32_t& lDataType,
                            const std::string& sTimeStamp, int32_t& lYear,
                            int32_t& lPeriod) override {
    connectStrings.push_back(sConnectString);
    if (changeArguments) changeArguments(lDataType, lYear, lPeriod);
    return FakeExporter::GetData(sConnectString, lDataType, sTimeStamp, lYear, lPeriod);
  }
  std::vector<std::string> connectStrings;
  std::function<void(int32_t&, int32_t&, int32_t&)> changeArguments;
};

class ExportContractTest : public ::testing::Test {
 protected:
  ImportFixture db;
  std::shared_ptr<RecordingExporter> exporter = std::make_shared<RecordingExporter>();
  automation::ScopedRegistration exporterRegistration{
      q9iexp::kDataExportProgId, [e = exporter] { return automation::ObjectPtr(e); }};
};

TEST_F(ExportContractTest, AccessCheckAsksForTheObjectTypeOfEachDataType) {
  std::vector<AccessCheckCall> calls;
  automation::ScopedRegistration security(opvbase::kSecurityInfoProgId, [&calls] {
    return automation::ObjectPtr(std::make_shared<RecordingSecurity>(&calls));
  });
  const struct {
    int32_t lDataType, lObjectType;
  } table[] = {{1, 1},   {2, 0},   {3, 5},   {4, 10},  {51, 3},  {52, 7},   {53, 3},  {54, 3},
               {55, 3},  {56, 3},  {101, 4}, {111, 13}, {112, 13}, {121, 13}, {122, 13}};
  for (const auto& row : table) {
    calls.clear();
    exporter->Serve(row.lDataType, {"FOperDate"}, {});
    ASSERT_TRUE(db.Import(row.lDataType)) << row.lDataType;
    ASSERT_EQ(calls.size(), 1u) << row.lDataType;
    EXPECT_EQ(calls[0].lObjectType, row.lObjectType) << row.lDataType;
    EXPECT_EQ(calls[0].lObjectID, 0) << row.lDataType;
    EXPECT_EQ(calls[0].lAccessMask, 0x7F0000) << row.lDataType;
    EXPECT_TRUE(calls[0].bRaiseError) << row.lDataType;
    EXPECT_EQ(calls[0].sProcName, "OPVGL.AccountUpdate.Update") << row.lDataType;
    EXPECT_EQ(calls[0].sDsn, db.Dsn()) << row.lDataType;
  }
  // A code outside the table is imported without an access check.
  calls.clear();
  exporter->Serve(77, {"FOperDate"}, {});
  ASSERT_TRUE(db.Import(77));
  EXPECT_TRUE(calls.empty());
}

TEST_F(ExportContractTest, ExportCallGetsTheSourceConnectStringWithItsPassword) {
  exporter->Serve(51, {"FOperDate"}, {});
  ASSERT_TRUE(db.Import(51));
  ASSERT_EQ(exporter->connectStrings.size(), 1u);
  EXPECT_EQ(exporter->connectStrings[0],
            "Provider=SQLOLEDB.1;User ID=Halvern;Password=plumtreewaltz;Data Source=" +
                db.Server() + ";Initial Catalog=psi");
}

// The run goes on with what GetData left in its by-reference arguments: here it answers a
// request for an unknown code with currencies, in another year and period.
TEST_F(ExportContractTest, RunGoesOnWithWhatGetDataLeftInItsArguments) {
  exporter->changeArguments = [](int32_t& lDataType, int32_t& lYear, int32_t& lPeriod) {
    lDataType = 1;
    lYear = 2031;
    lPeriod = 11;
  };
  exporter->Serve(1, {"FCurrencyID", "FNumber", "FName", "FOperator", "FExchangeRate", "FDeleted",
                      "FOperDate"},
                  {{Variant(int32_t{5}), Variant("CHF"), Variant("Franc"), Variant("*"),
                    Variant(1.25), Variant(int32_t{0}), testsupport::Version(0x10)}});
  auto pImport = db.NewImportData();
  ASSERT_TRUE(db.Import(pImport, 77));
  EXPECT_EQ(db.ScalarGL("SELECT FName FROM t_Currency WHERE FCurrencyID = 5").ToString(), "Franc");
  EXPECT_EQ(pImport->CurYear, 2031);
  EXPECT_EQ(pImport->CurPeriod, 11);
}

// A failed run leaves its export component (and the source connection it holds) in the object;
// the next successful run releases it with its own.
TEST_F(ExportContractTest, SuccessfulRunReleasesTheExporterOfAFailedOne) {
  auto pImport = db.NewImportData();
  exporter->FailWith(automation::Error(-2147205000, "Q9IExp.DataExport.GetData", "offline"));
  EXPECT_THROW(db.Import(pImport, 51), automation::Error);
  EXPECT_NE(pImport->Exporter, nullptr);
  exporter->failure.reset();
  exporter->Serve(51, {"FOperDate"}, {});
  ASSERT_TRUE(db.Import(pImport, 51));
  EXPECT_EQ(pImport->Exporter, nullptr);
}

}  // namespace
