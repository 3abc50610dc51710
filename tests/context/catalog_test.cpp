// The capability and type catalogs of CDataSource on real GL databases. The catalogs are
// process-wide per "DBMS Name" and "DBMS Version", so each test names a version of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../support/gl_database.h"
#include "context/data_source.h"
#include "family/error_handle/check_ado_error.h"
#include "interfaces/complus.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "services/utility/keyed_dictionary.h"

namespace opvgl {
namespace {

using automation::Variant;

// A DBMS version text no other test uses.
std::string FreshVersion() {
  // The atomic counter gives "test-0", "test-1" and so on, unique across threads of the process.
  static std::atomic<int> counter{0};
  return "test-" + std::to_string(counter++);
}

std::shared_ptr<CDataSource> DataSourceOf(const std::string& sDsn) {
  auto pParse = std::make_shared<CParse>();
  pParse->ParseString(sDsn);
  auto pDataSource = std::make_shared<CDataSource>();
  pDataSource->SetParseObject(pParse);
  return pDataSource;
}

class CatalogTest : public ::testing::Test {
 protected:
  CatalogTest() {
    RegisterUtilityClasses();
    family::RegisterCheckADOError();
  }
  // The default argument is evaluated on each call, so each DataSource() without a version gets a
  // catalog that has not been loaded yet.
  std::shared_ptr<CDataSource> DataSource(const std::string& sVersion = FreshVersion()) const {
    // The version goes into the DSN as "DBMS Version", which keys the process-wide catalogs.
    return DataSourceOf(db_.Dsn("DBMS Version=" + sVersion));
  }
  testsupport::GlDatabase db_;
};

// ---- Type catalog -----------------------------------------------------------------------------

struct TypeCase {
  const char* name;
  int32_t type, precision, scale;
  const char* typeName;  // expected result
  // The expected outputs, precision and scale after the call, then the actual type, size and bind
  // type.
  int32_t outPrecision, outScale, actualType, actualSize, bindType;
};

TEST_F(CatalogTest, GetTypeNameBuildsTheNameAndSetsTheOutputs) {
  // Rows beside the seeded ones, for the placements of the size in FTypeName.
  db_.Exec(
      "INSERT INTO t_DataTypeInfo VALUES (900, 'float', 53, NULL, NULL, 5, 8, 5) "
      "INSERT INTO t_DataTypeInfo VALUES (901, 'numeric() identity', 38, 38, 0, 131, 19, 3) "
      "INSERT INTO t_DataTypeInfo VALUES (902, 'char( for bit data', 254, NULL, NULL, 129, NULL, "
      "128) INSERT INTO t_DataTypeInfo VALUES (903, 'decimal()', 38, 10, 2, 131, 19, 131) "
      "INSERT INTO t_DataTypeInfo VALUES (904, 'sql_variant', NULL, NULL, NULL, 12, NULL, 12)");
  auto ds = DataSource();
  // A value no case expects, so an output left untouched by GetTypeName shows as -99.
  const int32_t u = -99;  // outputs left unchanged
  for (const TypeCase& c : {
           TypeCase{"decimal_18_2", 14, 18, 2, "decimal(18,2)", 18, 2, 131, 19, 131},
           TypeCase{"precision_above_maximum", 14, 40, 2, "", 40, 2, u, u, u},
           TypeCase{"scale_above_maximum_lowered", 14, 38, 40, "decimal(38,38)", 38, 38, 131, 19,
                    131},
           TypeCase{"scale_below_minimum_raised", 903, 10, 0, "decimal(10,2)", 10, 2, 131, 19, 131},
           TypeCase{"scale_above_row_maximum", 903, 20, 12, "decimal(20,10)", 20, 10, 131, 19, 131},
           TypeCase{"type_without_precision", 135, 10, 3, "datetime", 0, 0, 135, 16, 135},
           TypeCase{"size_is_precision", 200, 50, 0, "varchar(50)", 50, 0, 200, 50, 200},
           TypeCase{"size_is_the_cleared_precision", 904, 30, 1, "sql_variant", 0, 0, 12, 0, 12},
           TypeCase{"no_parentheses_appended", 900, 24, 0, "float(24)", 24, 0, 5, 8, 5},
           TypeCase{"rest_behind_parenthesis", 901, 10, 0, "numeric(10,0) identity", 10, 0, 131, 19,
                    3},
           TypeCase{"no_closing_parenthesis", 902, 12, 0, "char(12) for bit data", 12, 0, 129, 12,
                    128},
       }) {
    // Precision and scale are in-out; the actual type, size and bind type start at the sentinel
    // for each case.
    int32_t precision = c.precision;
    int32_t scale = c.scale;
    int32_t actualType = u;
    int32_t actualSize = u;
    int32_t bindType = u;
    EXPECT_EQ(ds->GetTypeName(c.type, precision, scale, actualType, actualSize, bindType),
              c.typeName)
        << c.name;
    EXPECT_EQ(precision, c.outPrecision) << c.name;
    EXPECT_EQ(scale, c.outScale) << c.name;
    EXPECT_EQ(actualType, c.actualType) << c.name;
    EXPECT_EQ(actualSize, c.actualSize) << c.name;
    EXPECT_EQ(bindType, c.bindType) << c.name;
  }
}

TEST_F(CatalogTest, GetActualTypeClampsAndRefusesTooPreciseSizes) {
  auto ds = DataSource();
  int32_t scale = -3;
  int32_t actualSize = -99;
  int32_t bindType = -99;
  // A negative scale is clamped to 0, and the row's actual type 131, size 19 and bind type 131 are
  // reported.
  EXPECT_EQ(ds->GetActualType(14, 12, scale, actualSize, bindType), 131);
  EXPECT_EQ(scale, 0);
  EXPECT_EQ(actualSize, 19);
  EXPECT_EQ(bindType, 131);

  scale = 4;
  // For type 200 the size is the precision, 30, and scale 4 stays as given.
  EXPECT_EQ(ds->GetActualType(200, 30, scale, actualSize, bindType), 200);
  EXPECT_EQ(actualSize, 30);
  EXPECT_EQ(scale, 4);

  scale = 99;
  actualSize = -1;
  bindType = -1;
  // Precision 8001 is refused for type 200: the result is 0 and scale, size and bind type are left
  // as they were.
  EXPECT_EQ(ds->GetActualType(200, 8001, scale, actualSize, bindType), 0);
  EXPECT_EQ(scale, 99);
  EXPECT_EQ(actualSize, -1);
  EXPECT_EQ(bindType, -1);
  EXPECT_EQ(ds->GetBindType(16), 17);
}

// A type with no row raises complus::kBadIndex, the shared property manager's error number.
TEST_F(CatalogTest, ATypeWithoutARowRaisesTheSharedPropertyManagersError) {
  auto ds = DataSource();
  try {
    ds->GetBindType(7777);
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), complus::kBadIndex);
  }
}

TEST_F(CatalogTest, EverySeededTypeNameIsATypeOfTheEngine) {
  auto ds = DataSource();
  ado::ConnectionPtr cn = db_.Open();
  ado::RecordsetPtr rows = cn->Execute("SELECT FDataType, FMaxPrecision FROM t_DataTypeInfo");
  int count = 0;
  for (; !rows->Eof(); rows->MoveNext(), ++count) {
    int32_t type = rows->Value("FDataType").ToLong();
    // Types with a maximum precision get 10, the others 0; scale 2 suits both.
    int32_t precision = rows->Value("FMaxPrecision").IsNull() ? 0 : 10;
    int32_t scale = 2;
    int32_t actualType = 0, actualSize = 0, bindType = 0;
    std::string name = ds->GetTypeName(type, precision, scale, actualType, actualSize, bindType);
    ASSERT_FALSE(name.empty()) << type;
    // Creating and dropping a temporary table in one batch shows the engine accepts the built
    // name.
    EXPECT_NO_THROW(cn->Execute("CREATE TABLE #t (c " + name + ") DROP TABLE #t")) << name;
  }
  EXPECT_GE(count, 15);
}

// Two data sources on one fresh version read at the same moment; one of them loads the catalog,
// and the other must wait for the whole load.
TEST_F(CatalogTest, ReadersNeverSeeTheTypeCatalogHalfLoaded) {
  // Many rows before the one asked for, so that the load takes a while.
  std::string insert;
  // 600 rows, 1000 to 1599, and the one asked for, 1599, is the last inserted.
  for (int i = 1000; i < 1600; ++i) {
    insert += "INSERT INTO t_DataTypeInfo VALUES (" + std::to_string(i) +
              ", 'int', NULL, NULL, NULL, 3, 4, 3) ";
  }
  db_.Exec(insert);
  for (int round = 0; round < 5; ++round) {
    // A new version each round, so each round starts with an unloaded catalog.
    std::string version = FreshVersion();
    std::atomic<int> ready{0};
    std::atomic<int> failures{0};
    auto reader = [&] {
      auto ds = DataSource(version);
      // A spin barrier: each reader waits until both have their data source, so the two reads
      // start close together.
      ready++;
      while (ready < 2) std::this_thread::yield();
      try {
        // A partly loaded catalog would not yet hold row 1599, which would raise or give a wrong
        // bind type.
        if (ds->GetBindType(1599) != 3) failures++;
      } catch (const automation::Error&) {
        failures++;
      }
    };
    std::thread first(reader);
    std::thread second(reader);
    first.join();
    second.join();
    EXPECT_EQ(failures, 0) << "round " << round;
  }
}

TEST_F(CatalogTest, ATypeCatalogThatFailedToLoadLoadsOnTheNextRead) {
  std::string version = FreshVersion();
  // The table is copied aside and dropped, so the first load fails; restoring it lets the same
  // version load, showing the failure is not kept.
  db_.Exec("SELECT * INTO t_DataTypeInfoAway FROM t_DataTypeInfo DROP TABLE t_DataTypeInfo");
  EXPECT_THROW(DataSource(version)->GetBindType(3), automation::Error);
  db_.Exec("SELECT * INTO t_DataTypeInfo FROM t_DataTypeInfoAway");
  EXPECT_EQ(DataSource(version)->GetBindType(3), 3);
}

// ---- Capability catalog -----------------------------------------------------------------------

TEST_F(CatalogTest, CapabilitiesAreWhatTheProviderReports) {
  auto ds = DataSource();
  EXPECT_TRUE(ds->LikeEscapeClause());
  EXPECT_TRUE(ds->MultipleResults());
  EXPECT_TRUE(ds->IEF());
  EXPECT_EQ(ds->NumericFunctions(), 0x00FFFFFF);
  EXPECT_EQ(ds->StringFunctions(), 0x00FFFFFF);
  EXPECT_EQ(ds->SystemFunctions(), 7);
  EXPECT_EQ(ds->DateTimeFunctions(), 0x001FFFFF);
  // The version the provider reports, not the "DBMS Version" text from the DSN.
  EXPECT_EQ(ds->DBMSVersion(), "08.00.2039");
}

// Only the string "Y" enables the LIKE escape clause; lower case, spaces, longer text, a boolean,
// Null and Empty do not.
TEST(CapabilityValueTest, LikeEscapeClauseOnlyForExactlyY) {
  struct Case {
    Variant provider;
    bool expected;
  };
  for (const Case& c : {Case{Variant("Y"), true}, Case{Variant("y"), false},
                        Case{Variant("N"), false}, Case{Variant(" Y"), false},
                        Case{Variant("Yes"), false}, Case{Variant(true), false},
                        Case{Variant::Null(), false}, Case{Variant(), false}}) {
    EXPECT_EQ(LikeEscapeClauseOf(c.provider), c.expected) << c.provider.ToString();
  }
  // MultipleResultsOf is true for any nonzero number and false for 0 and Null.
  EXPECT_TRUE(MultipleResultsOf(Variant(int32_t{1})));
  EXPECT_TRUE(MultipleResultsOf(Variant(int32_t{2})));
  EXPECT_FALSE(MultipleResultsOf(Variant(int32_t{0})));
  EXPECT_FALSE(MultipleResultsOf(Variant::Null()));
}

TEST_F(CatalogTest, ProcSupportedAnswersFromTSupportedProc) {
  db_.Exec("INSERT INTO t_SupportedProc (FProcName) VALUES ('p_Mine')");
  std::string version = FreshVersion();
  auto ds = DataSource(version);
  EXPECT_TRUE(ds->ProcSupported("p_Mine"));
  // Procedure names match without regard to case.
  EXPECT_TRUE(ds->ProcSupported("P_MINE"));
  EXPECT_FALSE(ds->ProcSupported("p_Other"));
  // Loaded once per process: a later row is not seen by the same catalog, a new version loads.
  db_.Exec("INSERT INTO t_SupportedProc (FProcName) VALUES ('p_Other')");
  // The catalog of a version is loaded once, so the later row is unseen until a new version loads
  // it.
  EXPECT_FALSE(DataSource(version)->ProcSupported("p_Other"));
  EXPECT_TRUE(DataSource()->ProcSupported("p_Other"));
}

TEST_F(CatalogTest, ANewLedgerListsExactlyItsProcedures) {
  auto ds = DataSource();
  ado::RecordsetPtr procedures =
      db_.Open()->Execute("SELECT name FROM sysobjects WHERE xtype = 'P'");
  int count = 0;
  for (; !procedures->Eof(); procedures->MoveNext(), ++count) {
    EXPECT_TRUE(ds->ProcSupported(procedures->Value(0).ToString()))
        << procedures->Value(0).ToString();
  }
  // A new ledger's t_SupportedProc lists every stored procedure of the database, at least three,
  // and no more.
  EXPECT_GE(count, 3);
  EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM t_SupportedProc").ToLong(), count);
  EXPECT_TRUE(ds->ProcSupported("sp_PeriodFromDate"));
}

TEST_F(CatalogTest, ProcSupportedRaisesWhenTheCatalogCannotLoadAndOthersReadEmpty) {
  std::string version = FreshVersion();
  db_.Exec("DROP TABLE t_SupportedProc");
  auto ds = DataSource(version);
  // When t_SupportedProc cannot be read, ProcSupported raises the ADO error, whose description
  // names the table.
  try {
    ds->ProcSupported("sp_PeriodFromDate");
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kErrorsInCommand);
    EXPECT_NE(e.Description().find("t_SupportedProc"), std::string::npos) << e.Description();
  }
  // Capability reads swallow the same load failure and answer false; the failure is not kept, so
  // the next read tries again.
  EXPECT_FALSE(ds->LikeEscapeClause());  // swallowed; the next read tries again
  // Once the table is back, the next read loads the catalog.
  db_.Exec("CREATE TABLE t_SupportedProc (FProcName varchar(128) NOT NULL PRIMARY KEY) "
           "INSERT INTO t_SupportedProc VALUES ('sp_PeriodFromDate')");
  EXPECT_TRUE(ds->ProcSupported("sp_PeriodFromDate"));

  // A catalog that does not exist: every load fails, and capabilities read 0, false or an empty
  // version.
  auto nowhere = DataSourceOf("ConnectString={Provider=SQLOLEDB.1;Data Source=" + db_.Server() +
                              ";Initial Catalog=missing};DBMS Version=" + FreshVersion());
  EXPECT_THROW(nowhere->ProcSupported("x"), automation::Error);
  EXPECT_FALSE(nowhere->LikeEscapeClause());
  EXPECT_EQ(nowhere->NumericFunctions(), 0);
  EXPECT_EQ(nowhere->DBMSVersion(), "");
}

// ---- HasADOError ------------------------------------------------------------------------------

// A connection whose Errors collection holds the error of a failed statement.
ado::ConnectionPtr FailedConnection(const testsupport::GlDatabase& db) {
  ado::ConnectionPtr cn = db.Open();
  // Selecting from a missing table leaves exactly one item in the connection's Errors collection.
  EXPECT_THROW(cn->Execute("SELECT * FROM t_Nowhere"), automation::Error);
  EXPECT_EQ(cn->Errors().size(), 1u);
  return cn;
}

class CountingChecker : public rxerrorhandle::CheckADOError {
 public:
  explicit CountingChecker(bool answer) : answer_(answer) {}
  // Answers the same for every item, so a test decides whether the errors count as real.
  bool IsError(const ado::ErrorItem&) override { return answer_; }

 private:
  bool answer_;
};

// With an empty Errors collection the checker factory is never called.
TEST_F(CatalogTest, HasADOErrorWithoutErrorsDoesNotCreateTheChecker) {
  int created = 0;
  automation::ScopedRegistration checker(rxerrorhandle::kCheckADOErrorProgId, [&] {
    ++created;
    return std::make_shared<CountingChecker>(true);
  });
  ado::ConnectionPtr cn = db_.Open();
  cn->Execute("SELECT 1");
  EXPECT_FALSE(DataSource()->HasADOError(cn, true));
  EXPECT_EQ(created, 0);
}

// With raise false the error is only reported; with raise true it is raised as kErrorsInCommand
// with an empty source and a description of "\r\n"-ended Number, Source, Description, NativeError
// and SQLState lines, NativeError 208 coming from the missing table.
TEST_F(CatalogTest, HasADOErrorReportsAndRaisesTheFirstRealError) {
  ado::ConnectionPtr cn = FailedConnection(db_);
  auto ds = DataSource();
  EXPECT_TRUE(ds->HasADOError(cn, false));
  try {
    ds->HasADOError(cn, true);
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), ado::kErrorsInCommand);
    EXPECT_EQ(e.Source(), "");
    const ado::ErrorItem& item = cn->Errors().front();
    EXPECT_EQ(e.Description(), "Number:" + std::to_string(ado::kErrorsInCommand) + "\r\nSource:" +
                                   item.Source + "\r\nDescription:" + item.Description +
                                   "\r\nNativeError:208\r\nSQLState:" + item.SQLState + "\r\n");
  }
  // A checker that finds no real error: nothing to report.
  automation::ScopedRegistration lenient(rxerrorhandle::kCheckADOErrorProgId,
                                         [] { return std::make_shared<CountingChecker>(false); });
  EXPECT_FALSE(ds->HasADOError(cn, true));
}

TEST_F(CatalogTest, HasADOErrorWithoutACheckerReportsTheCreationFailure) {
  ado::ConnectionPtr cn = FailedConnection(db_);
  // A null factory makes the checker's creation fail: kCannotCreateObject is raised, its
  // description starting with "Number:429" and still carrying the ADO error's NativeError 208.
  automation::ScopedRegistration missing(rxerrorhandle::kCheckADOErrorProgId, nullptr);
  try {
    DataSource()->HasADOError(cn, true);
    FAIL() << "no error";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), automation::kCannotCreateObject);
    EXPECT_EQ(e.Description().rfind("Number:429\r\nDescription:", 0), 0u) << e.Description();
    EXPECT_NE(e.Description().find("NativeError:208\r\n"), std::string::npos);
  }
}

TEST(CheckADOErrorTest, WarningsAndNoticesAreNoErrors) {
  family::CheckADOErrorStandIn checker;
  struct Case {
    int32_t native;
    const char* state;
    bool error;
  };
  // States of class 01 and native numbers 5701 and 5703 are not errors, even with an empty or
  // HY000 state; other items, including one with native 0 and no state, are.
  for (const Case& c : {Case{208, "42S02", true}, Case{0, "", true}, Case{0, "01000", false},
                        Case{8153, "01003", false}, Case{5701, "", false},
                        Case{5703, "HY000", false}, Case{2627, "23000", true}}) {
    ado::ErrorItem item{-1, "src", "text", c.native, c.state};
    EXPECT_EQ(checker.IsError(item), c.error) << c.native << " " << c.state;
  }
}

}  // namespace
}  // namespace opvgl
