#include "engine_test_util.h"

#include <atomic>
#include <chrono>
#include <sstream>

#include <unistd.h>

namespace engine::testing {

void EngineTest::SetUp() {
  static std::atomic<int> counter{0};
  dir_ = std::filesystem::temp_directory_path() /
         ("engine_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(dir_);
  target_.server = dir_.string();
  target_.catalog = "gl";
  CreateCatalog(target_);
  session_ = NewSession();
}

void EngineTest::TearDown() {
  session_.reset();
  std::filesystem::remove_all(dir_);
}

Result EngineTest::Exec(Session& session, const std::string& sql, std::vector<Variant> params) {
  std::vector<Param> bound;
  for (Variant& v : params) {
    Param p;
    p.value = std::move(v);
    bound.push_back(std::move(p));
  }
  return session.Execute(sql, bound);
}

Result EngineTest::Exec(const std::string& sql, std::vector<Variant> params) {
  return Exec(*session_, sql, std::move(params));
}

std::string Render(const Variant& value) {
  if (value.IsNull()) return "NULL";
  if (const auto* bytes = value.Get<Variant::Bytes>()) {
    std::string out = "0x";
    static const char* hex = "0123456789ABCDEF";
    for (uint8_t b : *bytes) {
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 15]);
    }
    return out;
  }
  return value.ToString();
}

std::string EngineTest::Rows(Session& session, const std::string& sql, std::vector<Variant> params) {
  Result result = Exec(session, sql, std::move(params));
  if (result.resultSets.empty()) return "<no rows>";
  std::ostringstream out;
  const ResultSet& rs = result.resultSets.back();
  for (size_t r = 0; r < rs.rows.size(); ++r) {
    if (r) out << "\n";
    for (size_t c = 0; c < rs.rows[r].size(); ++c) {
      if (c) out << "|";
      out << Render(rs.rows[r][c]);
    }
  }
  return out.str();
}

std::string EngineTest::Rows(const std::string& sql, std::vector<Variant> params) {
  return Rows(*session_, sql, std::move(params));
}

int EngineTest::ErrorOf(const std::string& sql, std::vector<Variant> params) {
  return ErrorOf(*session_, sql, std::move(params));
}

int EngineTest::ErrorOf(Session& session, const std::string& sql, std::vector<Variant> params) {
  try {
    Exec(session, sql, std::move(params));
    return 0;
  } catch (const Error& e) {
    return e.NativeError();
  }
}

}  // namespace engine::testing
