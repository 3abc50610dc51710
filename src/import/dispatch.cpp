// The late-bound surface of ImportData (_ImportData): members by name and by dispatch id.
#include "import/import_data.h"
#include "platform/automation/error.h"
#include "platform/automation/text.h"

namespace opvgl {
namespace {

using automation::Variant;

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
  if (automation::EqualsNoCase(name, "HasConnect")) return kDispIdHasConnect;
  if (automation::EqualsNoCase(name, "SetConnect")) return kDispIdSetConnect;
  if (automation::EqualsNoCase(name, "Import")) return kDispIdImport;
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
