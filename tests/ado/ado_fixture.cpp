#include "ado_fixture.h"

#include <cstdlib>

namespace adotest {

void AdoTest::SetUp() {
  char pattern[] = "/tmp/glimport-ado-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  server_ = pattern;
  engine::CreateCatalog(engine::Target{server_.string(), "gl"});
}

void AdoTest::TearDown() { std::filesystem::remove_all(server_); }

std::string AdoTest::ConnectString(const std::string& sCatalog) const {
  return "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=sa;Password=secret;"
         "Data Source=" + server_.string() + ";Initial Catalog=" + sCatalog;
}

ado::ConnectionPtr AdoTest::Open(const std::string& sCatalog) const {
  auto cn = ado::Connection::Create();
  cn->Open(ConnectString(sCatalog));
  cn->CursorLocation = ado::adUseClient;
  cn->CommandTimeout = 0;
  return cn;
}

ado::RecordsetPtr AdoTest::Run(const ado::ConnectionPtr& cn, const std::string& sSql) {
  return cn->Execute(sSql);
}

automation::Variant AdoTest::Scalar(const ado::ConnectionPtr& cn, const std::string& sSql) {
  ado::RecordsetPtr rs = cn->Execute(sSql);
  return rs->Value(0);
}

int32_t AdoTest::Count(const ado::ConnectionPtr& cn, const std::string& sTable) {
  return Scalar(cn, "SELECT COUNT(*) FROM " + sTable).ToLong();
}

}  // namespace adotest
