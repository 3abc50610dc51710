// A test fixture with a fresh server directory holding one empty catalog "gl", and helpers to
// open connections on it and run statements.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interfaces/ado.h"
#include "platform/engine/engine.h"

namespace adotest {

class AdoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string ConnectString(const std::string& sCatalog = "gl") const;
  ado::ConnectionPtr Open(const std::string& sCatalog = "gl") const;
  // Runs a batch on the connection and returns its first recordset.
  static ado::RecordsetPtr Run(const ado::ConnectionPtr& cn, const std::string& sSql);
  // The first column of the first row of a query.
  static automation::Variant Scalar(const ado::ConnectionPtr& cn, const std::string& sSql);
  // Count of rows of a table, read on the connection.
  static int32_t Count(const ado::ConnectionPtr& cn, const std::string& sTable);

  std::filesystem::path server_;
};

}  // namespace adotest
