// Test helpers: a fresh catalog in a temporary directory and short ways to run statements.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace engine::testing {

// A new catalog "gl" in a fresh temporary server directory, removed afterwards.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<Session> NewSession() { return Session::Open(target_); }

  // Runs a batch on the fixture's session.
  Result Exec(const std::string& sql, std::vector<Variant> params = {});
  Result Exec(Session& session, const std::string& sql, std::vector<Variant> params = {});
  // Runs a batch and renders the rows of its last result set: values joined by "|", rows by
  // "\n"; Null prints as NULL.
  std::string Rows(const std::string& sql, std::vector<Variant> params = {});
  std::string Rows(Session& session, const std::string& sql, std::vector<Variant> params = {});
  // The native error number a batch raises (0 when it succeeds).
  int ErrorOf(const std::string& sql, std::vector<Variant> params = {});
  int ErrorOf(Session& session, const std::string& sql, std::vector<Variant> params = {});

  std::filesystem::path dir_;
  Target target_;
  std::unique_ptr<Session> session_;
};

std::string Render(const Variant& value);

}  // namespace engine::testing
