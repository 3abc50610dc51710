// The late-bound surface of ImportData (_ImportData): members by name and by dispatch id.
#include <cctype>

#include "import/import_data.h"
#include "platform/automation/error.h"

namespace opvgl {
namespace {

using automation::Variant;

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Checks the argument count: iRequired to iMax arguments (trailing Missing ones count as
// omitted for optional positions).
void CheckArgs(const std::vector<Variant>& args, size_t iRequired, size_t iMax) {
  if (args.size() < iRequired) automation::RaiseRuntime(automation::kArgumentNotOptional);
  if (args.size() > iMax) automation::RaiseRuntime(automation::kInvalidProcedureCall);
  for (size_t i = 0; i < iRequired; ++i) {
    if (args[i].IsMissing()) automation::RaiseRuntime(automation::kArgumentNotOptional);
  }
}

}  // namespace

int32_t ImportData::GetIdOfName(const std::string& name) const {
  if (EqualsNoCase(name, "HasConnect")) return kDispIdHasConnect;
  if (EqualsNoCase(name, "SetConnect")) return kDispIdSetConnect;
  if (EqualsNoCase(name, "Import")) return kDispIdImport;
  return -1;
}

Variant ImportData::InvokeByName(const std::string& name, std::vector<Variant>& args) {
  int32_t dispId = GetIdOfName(name);
  if (dispId < 0) automation::RaiseRuntime(automation::kMemberNotSupported);
  return InvokeById(dispId, args);
}

Variant ImportData::InvokeById(int32_t dispId, std::vector<Variant>& args) {
  switch (dispId) {
    case kDispIdHasConnect: {
      CheckArgs(args, 1, 3);
      std::string sDsn = args[0].ToString();
      Variant* pServer = args.size() > 1 && !args[1].IsMissing() ? &args[1] : nullptr;
      Variant* pDatabase = args.size() > 2 && !args[2].IsMissing() ? &args[2] : nullptr;
      return Variant(HasConnect(sDsn, pServer, pDatabase));
    }
    case kDispIdSetConnect:
      CheckArgs(args, 3, 3);
      return Variant(SetConnect(args[0].ToString(), args[1].ToString(), args[2].ToString()));
    case kDispIdImport:
      CheckArgs(args, 2, 2);
      return Variant(Import(args[0].ToString(), args[1].ToLong()));
    default:
      automation::RaiseRuntime(automation::kMemberNotSupported);
  }
}

}  // namespace opvgl
