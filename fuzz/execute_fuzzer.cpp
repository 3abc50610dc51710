// Fuzz target: parse, translate and run a batch on an in-memory catalog (the server-level
// database, nothing kept), through the public Session interface. Any input must run or raise
// engine::Error / automation::Error. A fresh catalog per input keeps runs independent.
//
// Batches with WHILE are skipped: a loop that never ends is valid T-SQL, not a finding.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/engine/engine.h"

namespace {

bool HasWord(const std::string& text, const char* word) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return upper.find(word) != std::string::npos;
}

// A private server directory: CREATE DATABASE in a batch makes files there, not in ./data.
const std::string& ServerDirectory() {
  static const std::string directory = [] {
    char pattern[] = "/tmp/glimport-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    return std::string(made);
  }();
  return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (HasWord(text, "WHILE")) return 0;
  try {
    auto session = engine::Session::Open(engine::Target{ServerDirectory(), "master"});
    std::vector<engine::Param> params;
    session->Execute(text, params);
  } catch (const engine::Error&) {
  } catch (const automation::Error&) {
  }
  return 0;
}
