// Fuzz target: the T-SQL tokenizer and parser alone, without a database. Any input must give a
// batch or an engine::Error (102 syntax, 191 nesting); nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/engine/engine.h"
#include "platform/engine/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    engine::ParseBatch(text);
  } catch (const engine::Error&) {
  }
  return 0;
}
