// GetTimeString, QuoteSQL and GetNativeID with its on-demand import.
#include <gtest/gtest.h>

#include "fake_exporter.h"
#include "common/sql_text.h"
#include "import_fixture.h"
#include "platform/complus/host.h"

namespace {

using automation::Error;
using automation::Variant;
using testsupport::ImportFixture;
using testsupport::ScopedFakeExporter;

// The error number that GetTimeString and GetNativeID raise for data they cannot use.
constexpr int32_t kInvalidData = static_cast<int32_t>(0x80044047);

// Each of the eight bytes becomes two upper-case hex digits, in the given order, after "0x".
// Leading zeros are kept. For example, bytes ending 0x07, 0xD1 give "...07D1", and the text is
// always 2 + 16 = 18 characters long.
TEST(TimeStringTest, EightBytesGiveEighteenUpperCaseCharacters) {
  struct Case { std::vector<uint8_t> bytes; const char* sText; };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0x07, 0xD1}, "0x00000000000007D1"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "0xFFFFFFFFFFFFFFFF"},
      {{0x0A, 0, 0, 0, 0, 0, 0, 0x0B}, "0x0A0000000000000B"},
  };
  for (const Case& c : cases) EXPECT_EQ(opvgl::GetTimeString(c.bytes), c.sText);
}

TEST(TimeStringTest, OtherLengthsRaiseInvalidTimeStamp) {
  // One length below, one just short of and one just over eight show that only exactly eight bytes
  // are accepted.
  for (size_t n : {0u, 7u, 9u}) {
    try {
      opvgl::GetTimeString(std::vector<uint8_t>(n, 1));
      ADD_FAILURE() << n;
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), kInvalidData);
      EXPECT_EQ(e.Source(), "OPVGLImport.ImportData.GetTimeString");
      EXPECT_EQ(e.Description(), "Invalid TimeStamp.");
    }
  }
}

// No surrounding quotes are added and nothing else is escaped. For example, the two apostrophes of
// "''" become four, and empty input stays empty.
TEST(QuoteSQLTest, DoublesEveryApostropheOnly) {
  EXPECT_EQ(opvgl::QuoteSQL("O'Brien"), "O''Brien");
  EXPECT_EQ(opvgl::QuoteSQL("''"), "''''");
  EXPECT_EQ(opvgl::QuoteSQL("North Mill"), "North Mill");
  EXPECT_EQ(opvgl::QuoteSQL(""), "");
}

class NativeIDTest : public ::testing::Test {
 protected:
  // Runs f inside a host call on pImport, with the component's context set up as a run has it.
  template <class F>
  auto InRun(const std::shared_ptr<opvgl::ImportData>& pImport, F f) {
    // InitContext must run first with the fixture's DSN, since the connection handed to f comes
    // from the DataSource it sets up.
    return complus::Host::Call(pImport, [&] {
      pImport->InitContext(db.Dsn());
      ado::ConnectionPtr pConnection = pImport->DataSource->Connection();
      return f(pConnection);
    });
  }

  ImportFixture db;
};

// Department 7 and supplier 7 share the external ID. Asking for data type 56 must import and find
// only the department, which the class 2 below confirms.
TEST_F(NativeIDTest, FirstMissImportsTheDataTypeAndFindsTheItem) {
  db.ExecSource("INSERT INTO ps_Department (FItemID, FFullNumber, FName, FLevel, FDetail) "
                "VALUES (7, '03', 'Sales', 0, 1)");
  db.ExecSource("INSERT INTO ps_Supplier (FItemID, FFullNumber, FName, FLevel, FDetail) "
                "VALUES (7, '01', 'North Mill''s Stores', 0, 1)");
  auto pImport = db.NewImportData();

  const int32_t lItemID = InRun(pImport, [&](const ado::ConnectionPtr& c) {
    return pImport->GetNativeID(56, 7, c);
  });
  EXPECT_EQ(db.ScalarGL("SELECT FItemClassID FROM t_Item WHERE FItemID = " +
                        std::to_string(lItemID)).ToLong(),
            2);
  EXPECT_TRUE(pImport->NativeImportDone);
  // Only departments were imported; the nested run stored its watermark.
  EXPECT_EQ(db.CountGL("t_Item"), 1);
  // A non-empty profile entry shows that the nested import stored its watermark just as a normal
  // run does.
  EXPECT_NE(db.Profile("ITOfDepartMent"), "");
  // Found without another import now.
  EXPECT_EQ(InRun(pImport, [&](const ado::ConnectionPtr& c) {
              return pImport->GetNativeID(56, 7, c);
            }),
            lItemID);
}

// After one on-demand import, another miss raises at once, even for another data type, without
// asking the exporter again. The description names the ID and the class searched, for example 53
// gives 48 and 51 gives 47.
TEST_F(NativeIDTest, SecondMissRaisesAtOnce) {
  ScopedFakeExporter exporter;
  auto pImport = db.NewImportData();
  auto miss = [&](int32_t lDataType, int32_t lExternID) {
    InRun(pImport, [&](const ado::ConnectionPtr& c) {
      return pImport->GetNativeID(lDataType, lExternID, c);
    });
  };
  try {
    miss(53, 1002);
    ADD_FAILURE() << "first miss found something";
  } catch (const Error& e) {
    EXPECT_EQ(e.Number(), kInvalidData);
    EXPECT_EQ(e.Source(), "OPVGLImport.ImportData.GetNativeID");
    EXPECT_EQ(e.Description(), "FExternID = 1002: FItemClassID = 48");
  }
  EXPECT_EQ(exporter->DataTypesAsked(), std::vector<int32_t>{53});

  try {
    miss(51, 5);
    ADD_FAILURE() << "second miss found something";
  } catch (const Error& e) {
    EXPECT_EQ(e.Description(), "FExternID = 5: FItemClassID = 47");
  }
  EXPECT_EQ(exporter->DataTypesAsked(), std::vector<int32_t>{53});  // no second import
}

// Data type 0 imports types 4, 51, 53, 54, 55 and 56 in that order, then finds employee 9 in class
// 3.
TEST_F(NativeIDTest, DataTypeZeroImportsTheSixBaseTypesInOrderAndSearchesEveryClass) {
  ScopedFakeExporter exporter;
  db.ExecSource("INSERT INTO ps_Employee (FItemID, FFullNumber, FName, FLevel, FDetail, FSex) "
                "VALUES (9, '05', 'Ann O''Neill', 0, 1, 0)");
  auto pImport = db.NewImportData();
  const int32_t lItemID = InRun(pImport, [&](const ado::ConnectionPtr& c) {
    return pImport->GetNativeID(0, 9, c);
  });
  EXPECT_EQ(exporter->DataTypesAsked(), (std::vector<int32_t>{4, 51, 53, 54, 55, 56}));
  EXPECT_EQ(db.ScalarGL("SELECT FItemClassID FROM t_Item WHERE FItemID = " +
                        std::to_string(lItemID)).ToLong(),
            3);
}

// The nested on-demand import must put back the Exporter the outer run holds, rather than clear it
// or leave its own in place.
TEST_F(NativeIDTest, NestedImportLeavesTheOuterExporterInPlace) {
  db.ExecSource("INSERT INTO ps_Customer (FItemID, FFullNumber, FName, FLevel, FDetail) "
                "VALUES (4, '02', 'Bay Traders', 0, 1)");
  auto pImport = db.NewImportData();
  auto outer = std::make_shared<family::DataExportStandIn>();
  InRun(pImport, [&](const ado::ConnectionPtr& c) {
    pImport->Exporter = outer;
    const int32_t lItemID = pImport->GetNativeID(54, 4, c);
    EXPECT_EQ(pImport->Exporter, outer);
    return lItemID;
  });
}

}  // namespace
