// Fuzz target: the property string of a call (CParse) and the connection string parsers. The
// first byte picks the parser; any input must parse or raise automation::Error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "context/parse.h"
#include "platform/ado/connection_string.h"
#include "platform/automation/error.h"
#include "platform/engine/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (data[0] % 3) {
      case 0: {
        opvgl::CParse parse;
        parse.ParseString(text);
        parse.GetProperty("ConnectString");
        parse.GetProperty(text);
        parse.IsIndustry();
        try {
          parse.UserID();
        } catch (const automation::Error&) {
        }
        break;
      }
      case 1: {
        ado::ConnectionString parsed = ado::ConnectionString::Parse(text);
        parsed.Get("Data Source");
        parsed.GetAny({"Initial Catalog", "Database"});
        break;
      }
      default:
        ado::ParseEngineTarget(text);
        break;
    }
  } catch (const automation::Error&) {
  } catch (const engine::Error&) {
  }
  return 0;
}
