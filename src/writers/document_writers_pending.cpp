// Placeholder definitions of the document writers until their own files exist. Each one refuses
// the run, so that no document is ever skipped silently.
#include "platform/automation/error.h"
#include "writers/record_loop.h"

namespace opvgl {
namespace {

[[noreturn]] void NotAvailable(const char* sWriter) {
  automation::Raise(automation::kMemberNotSupported, kUpdateDataSource,
                    std::string(sWriter) + " is not available in this build.");
}

}  // namespace

void WriteVoucher(ImportRun&) { NotAvailable("WriteVoucher"); }

}  // namespace opvgl
