// HasConnect and SetConnect on real GL and source databases, called through the COM+ host the
// way a client calls them. The account running the tests is the ledger's administrator (user
// 16); other callers are fakes of the security service.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/gl_database.h"
#include "family/resloader/resource_loader.h"
#include "family/security/security_info.h"
#include "import/import_data.h"
#include "interfaces/security_info.h"
#include "platform/automation/error.h"
#include "platform/automation/registry.h"
#include "platform/complus/host.h"
#include "services/messages.h"

namespace opvgl {
namespace {

using automation::Variant;

// ImportData with its last vote visible.
class VotingImportData : public ImportData {
 public:
  complus::Vote LastVote() { return GetObjectContext().LastVote(); }
};

class NonAdministrator : public family::SecurityInfoStandIn {
 public:
  bool IsAdministrator(const Variant&) override { return false; }
};

class ConnectTest : public ::testing::Test {
 protected:
  ConnectTest() {
    family::SetResourceDirectory(testsupport::SourcePath("resources"));
    family::RegisterResourceLoader();
    family::RegisterSecurityInfo();
    family::SetSecurityLedger(db_.ConnectString());
    db_.CreateSibling("psi");
  }
  ~ConnectTest() override { family::SetSecurityLedger(""); }

  bool SetConnect(const std::string& dsn, const std::string& server, const std::string& database) {
    return complus::Host::Call(import_, [&] { return import_->SetConnect(dsn, server, database); });
  }
  bool HasConnect(const std::string& dsn, Variant* server = nullptr, Variant* database = nullptr) {
    return complus::Host::Call(import_, [&] { return import_->HasConnect(dsn, server, database); });
  }
  std::string Stored() const {
    Variant v = db_.Scalar(
        "Select FValue From t_SystemProfile Where FCategory = 'GL' And FKey = "
        "'ImportConnectString'");
    return v.IsNull() ? "<null>" : v.ToString();
  }
  int32_t MarkedClasses() const {
    return db_.Scalar("Select Count(*) From t_ItemClass Where FImport = 1").ToLong();
  }

  testsupport::GlDatabase db_;
  std::shared_ptr<VotingImportData> import_ = std::make_shared<VotingImportData>();
};

TEST_F(ConnectTest, NoSourceConfiguredLeavesTheArgumentsUntouched) {
  Variant server("keep"), database("keep too");
  EXPECT_FALSE(HasConnect(db_.Dsn(), &server, &database));
  EXPECT_EQ(server, Variant("keep"));
  EXPECT_EQ(database, Variant("keep too"));
  db_.Exec("Update t_SystemProfile Set FValue = NULL Where FKey = 'ImportConnectString'");
  EXPECT_FALSE(HasConnect(db_.Dsn(), &server, &database));
  db_.Exec("Delete From t_SystemProfile Where FKey = 'ImportConnectString'");
  EXPECT_FALSE(HasConnect(db_.Dsn(), &server, &database));
  EXPECT_EQ(server, Variant("keep"));
  EXPECT_EQ(import_->LastVote(), complus::Vote::Complete);
}

TEST_F(ConnectTest, SetConnectStoresTrimmedNamesWithoutPasswordAndHasConnectReportsThem) {
  EXPECT_TRUE(SetConnect(db_.Dsn(), "  " + db_.Server() + " ", "  psi  "));
  EXPECT_EQ(import_->LastVote(), complus::Vote::Complete);
  EXPECT_EQ(Stored(), "Provider=SQLOLEDB.1;User ID=Halvern;Data Source=" + db_.Server() +
                          ";Initial Catalog=psi");
  EXPECT_EQ(MarkedClasses(), 6);

  Variant server, database;
  EXPECT_TRUE(HasConnect(db_.Dsn(), &server, &database));
  EXPECT_EQ(server, Variant(db_.Server()));
  EXPECT_EQ(database, Variant("psi"));
  EXPECT_TRUE(HasConnect(db_.Dsn()));  // neither optional argument passed
  Variant onlyDatabase;
  EXPECT_TRUE(HasConnect(db_.Dsn(), nullptr, &onlyDatabase));
  EXPECT_EQ(onlyDatabase, Variant("psi"));
}

TEST_F(ConnectTest, HasConnectFindsTheMarkersInAnyLetterCase) {
  db_.Exec("Update t_SystemProfile Set FValue = "
           "'provider=x;DATA SOURCE= srv one ;user id=u;initial catalog= the db ' "
           "Where FKey = 'ImportConnectString'");
  Variant server, database;
  EXPECT_TRUE(HasConnect(db_.Dsn(), &server, &database));
  EXPECT_EQ(server, Variant("srv one"));
  EXPECT_EQ(database, Variant("the db"));
}

TEST_F(ConnectTest, OracleLedgerHasNoSourceAndCannotGetOne) {
  db_.Exec("Update t_SystemProfile Set FValue = 'Data Source=s;Initial Catalog=d' "
           "Where FKey = 'ImportConnectString'");
  std::string oracle = "ConnectString={" + db_.ConnectString() + "};DBMS Name=Oracle;LANGUAGE=CHS";
  Variant server("untouched");
  EXPECT_FALSE(HasConnect(oracle, &server));
  EXPECT_EQ(server, Variant("untouched"));
  // Any other letter case is not Oracle.
  EXPECT_TRUE(HasConnect("ConnectString={" + db_.ConnectString() + "};DBMS Name=ORACLE"));

  try {
    SetConnect(oracle, db_.Server(), "psi");
    FAIL() << "expected error 5";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), 5);
    EXPECT_EQ(e.Source(), "OpvglImport.SetConnect");
    EXPECT_EQ(e.Description(), "对oracle数据库不支持与工业进销存的连接!");
  }
  EXPECT_EQ(import_->LastVote(), complus::Vote::Complete);
  EXPECT_EQ(Stored(), "Data Source=s;Initial Catalog=d");
  EXPECT_EQ(MarkedClasses(), 0);
}

TEST_F(ConnectTest, OracleMessageIsTranslatedForOtherLanguages) {
  try {
    SetConnect("ConnectString={" + db_.ConnectString() + "};DBMS Name=Oracle;LANGUAGE=ENG",
               "s", "d");
    FAIL();
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Description(),
              "Connecting to the industrial purchase-sale-inventory system is not supported for "
              "an Oracle database!");
  }
}

TEST_F(ConnectTest, NonAdministratorIsRefusedBeforeAnyChange) {
  automation::ScopedRegistration fake(opvbase::kSecurityInfoProgId,
                                      [] { return std::make_shared<NonAdministrator>(); });
  for (const auto& [server, database] :
       {std::pair<std::string, std::string>{db_.Server(), "psi"}, {"", ""}}) {
    try {
      SetConnect(db_.Dsn(), server, database);
      FAIL() << "expected a refusal";
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), static_cast<int32_t>(0x80044010));
      EXPECT_EQ(e.Source(), "OPVGLImport.ImportData.SetConnect");
      EXPECT_EQ(e.Description(), "It must be Administrator to use this function.");
    }
    EXPECT_EQ(import_->LastVote(), complus::Vote::Abort);
    EXPECT_EQ(Stored(), "");
    EXPECT_EQ(MarkedClasses(), 0);
  }
}

// One process serving two ledgers: the caller administers one of them only. Each SetConnect
// is decided on its own ledger, whatever ledger the process was last pointed at.
TEST_F(ConnectTest, AdministratorIsDecidedOnTheLedgerOfTheCall) {
  testsupport::GlDatabase other("other");
  other.CreateSibling("psi");
  db_.Exec("Delete From t_Group Where FUserID = 16");
  for (const std::string& sLastLedger : {other.ConnectString(), db_.ConnectString()}) {
    family::SetSecurityLedger(sLastLedger);
    EXPECT_THROW(SetConnect(db_.Dsn(), db_.Server(), "psi"), automation::Error);
    EXPECT_EQ(Stored(), "");
    auto pOther = std::make_shared<VotingImportData>();
    EXPECT_TRUE(complus::Host::Call(
        pOther, [&] { return pOther->SetConnect(other.Dsn(), other.Server(), "psi"); }));
  }
}

TEST_F(ConnectTest, AccountWithoutAdministratorRightsInTUserIsRefused) {
  db_.Exec("Delete From t_Group Where FUserID = 16");
  EXPECT_THROW(SetConnect(db_.Dsn(), db_.Server(), "psi"), automation::Error);
  EXPECT_EQ(Stored(), "");
}

TEST_F(ConnectTest, FailedProbeLeavesTheStoredStringAsItWas) {
  ASSERT_TRUE(SetConnect(db_.Dsn(), db_.Server(), "psi"));
  std::string before = Stored();
  db_.Exec("Update t_ItemClass Set FImport = 0");
  struct Case {
    std::string server, database;
  };
  // Names made only of blanks are not empty as passed in: they are probed (and fail) rather
  // than clearing the source.
  for (const Case& c : {Case{db_.Server(), "nosuchdb"}, Case{db_.Server(), ""},
                        Case{"", "psi"}, Case{"  ", "   "}, Case{" ", ""}}) {
    EXPECT_THROW(SetConnect(db_.Dsn(), c.server, c.database), automation::Error)
        << c.server << "/" << c.database;
    EXPECT_EQ(import_->LastVote(), complus::Vote::Abort);
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(MarkedClasses(), 0);
  }
}

// A name can never add an entry to the connection string or replace one: the stored string
// would otherwise carry a password into the ledger, or name another catalog than HasConnect
// reports.
TEST_F(ConnectTest, NamesThatWouldChangeTheConnectionStringAreRefused) {
  ASSERT_TRUE(SetConnect(db_.Dsn(), db_.Server(), "psi"));
  const std::string sBefore = Stored();
  db_.Exec("Update t_ItemClass Set FImport = 0");
  struct Case {
    std::string server, database, what;
  };
  for (const Case& c : {
           Case{db_.Server(), "psi;Password=Leaked;Initial Catalog=gl", "database"},
           Case{db_.Server() + ";Initial Catalog=gl", "psi", "server"},
           Case{db_.Server(), "psi=x", "database"},
           Case{db_.Server(), "{psi}", "database"},
           Case{db_.Server(), "ps}i", "database"},
           Case{db_.Server(), " \"psi", "database"},
           Case{"'" + db_.Server(), "psi", "server"}}) {
    try {
      SetConnect(db_.Dsn(), c.server, c.database);
      ADD_FAILURE() << "accepted " << c.server << " / " << c.database;
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), kErrInvalidData) << c.database;
      EXPECT_EQ(e.Source(), "OPVGLImport.ImportData.SetConnect");
      EXPECT_EQ(e.Description(), "Invalid " + c.what +
                                     " name: a name must not contain ';', '=', '{' or '}' nor "
                                     "begin with a quote.");
    }
    EXPECT_EQ(import_->LastVote(), complus::Vote::Abort);
    EXPECT_EQ(Stored(), sBefore);
    EXPECT_EQ(MarkedClasses(), 0);
  }
  // An apostrophe or a blank inside a name changes no entry: such a name reaches the probe.
  EXPECT_TRUE(SetConnect(db_.Dsn(), db_.Server(), " psi "));
}

TEST_F(ConnectTest, TwoEmptyNamesClearTheSourceWithoutAProbe) {
  ASSERT_TRUE(SetConnect(db_.Dsn(), db_.Server(), "psi"));
  db_.Exec("Update t_ItemClass Set FImport = 0");
  // With both names empty no connection to a source is attempted, so even a source server
  // that does not exist cannot fail the call.
  EXPECT_TRUE(SetConnect(db_.Dsn(), "", ""));
  EXPECT_EQ(Stored(), "");
  EXPECT_EQ(MarkedClasses(), 6);
  EXPECT_FALSE(HasConnect(db_.Dsn()));
}

TEST_F(ConnectTest, MissingProfileRowStoresNothingButMarksTheClasses) {
  db_.Exec("Delete From t_SystemProfile Where FKey = 'ImportConnectString'");
  EXPECT_TRUE(SetConnect(db_.Dsn(), db_.Server(), "psi"));
  EXPECT_EQ(db_.Scalar("Select Count(*) From t_SystemProfile Where FKey = 'ImportConnectString'")
                .ToLong(),
            0);
  EXPECT_EQ(MarkedClasses(), 6);
}

TEST_F(ConnectTest, DuplicateKeyFailsEveryOperationBeforeAnythingElse) {
  std::string dsn = db_.Dsn("userid=1");
  try {
    HasConnect(dsn);
    FAIL();
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.Number(), automation::kDuplicateKey);
  }
  EXPECT_EQ(import_->LastVote(), complus::Vote::Complete);  // HasConnect votes first
  EXPECT_THROW(SetConnect(dsn, db_.Server(), "psi"), automation::Error);
  EXPECT_EQ(import_->LastVote(), complus::Vote::Abort);
  EXPECT_EQ(Stored(), "");
}

TEST_F(ConnectTest, ImportConnectStringGetsThePasswordFromTheSetting) {
  ASSERT_TRUE(SetConnect(db_.Dsn(), db_.Server(), "psi"));
  import_->InitContext(db_.Dsn());
  EXPECT_EQ(import_->GetImportConnectString(),
            "Provider=SQLOLEDB.1;User ID=Halvern;Password=plumtreewaltz;Data Source=" +
                db_.Server() + ";Initial Catalog=psi");
  setenv("GLIMPORT_SOURCE_PASSWORD", "other secret", 1);
  EXPECT_EQ(import_->GetImportConnectString(),
            "Provider=SQLOLEDB.1;User ID=Halvern;Password=other secret;Data Source=" +
                db_.Server() + ";Initial Catalog=psi");
  unsetenv("GLIMPORT_SOURCE_PASSWORD");
  EXPECT_EQ(Stored().find("Password"), std::string::npos);
}

TEST_F(ConnectTest, LateBoundCallsByNameAndDispatchId) {
  ASSERT_TRUE(SetConnect(db_.Dsn(), db_.Server(), "psi"));
  std::vector<Variant> args{Variant(db_.Dsn()), Variant(""), Variant::Missing()};
  EXPECT_EQ(complus::Host::CallById(import_, 0x60030002, args), Variant(true));
  EXPECT_EQ(args[1], Variant(db_.Server()));
  EXPECT_TRUE(args[2].IsMissing());

  std::vector<Variant> setArgs{Variant(db_.Dsn()), Variant(""), Variant("")};
  EXPECT_EQ(complus::Host::CallByName(import_, "setconnect", setArgs), Variant(true));
  EXPECT_EQ(Stored(), "");

  EXPECT_EQ(import_->GetIdOfName("HASCONNECT"), 0x60030002);
  EXPECT_EQ(import_->GetIdOfName("SetConnect"), 0x60030003);
  EXPECT_EQ(import_->GetIdOfName("Import"), 0x60030004);
  EXPECT_EQ(import_->GetIdOfName("Other"), -1);
  std::vector<Variant> tooFew{Variant(db_.Dsn())};
  EXPECT_THROW(import_->InvokeById(0x60030003, tooFew), automation::Error);
}

TEST(ImportDataRegistrationTest, CreatableByProgId) {
  RegisterImportData();
  auto object = automation::CreateObject<ImportData>("opvglimport.importdata");
  EXPECT_NE(object, nullptr);
}

}  // namespace
}  // namespace opvgl
