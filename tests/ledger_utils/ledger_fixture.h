// A new GL database (as `glimport init` makes it) with a data source on it, for the tests of
// the ledger utilities. The resource loader stand-in serves the English messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "context/data_source.h"
#include "context/parse.h"
#include "family/resloader/resource_loader.h"
#include "gl_database.h"

namespace opvgl::testing {

class LedgerTest : public ::testing::Test {
 protected:
  LedgerTest() {
    family::SetResourceDirectory(testsupport::SourcePath("resources"));
    family::RegisterResourceLoader();
    UseDsn(gl_.Dsn());
  }

  // Replaces the property string of the data source.
  void UseDsn(const std::string& sDsn) {
    auto parse = std::make_shared<CParse>();
    parse->ParseString(sDsn);
    dataSource_.SetParseObject(parse);
  }

  // A property string for the ledger with another user and language.
  std::string DsnOf(int32_t lUserID, const std::string& sLanguage,
                    const std::string& sExtra = "") const {
    return "ConnectString={" + gl_.ConnectString() + "};DBMS Name=Microsoft SQL Server;UserID=" +
           std::to_string(lUserID) + ";LANGUAGE=" + sLanguage + (sExtra.empty() ? "" : ";" + sExtra);
  }

  testsupport::GlDatabase gl_;
  CDataSource dataSource_;
};

}  // namespace opvgl::testing
