/*
 * Default late-bound behaviour: both invoke paths raise 438 for any member, and name lookup
 * answers -1, so a subclass overrides only what it publishes.
 */
#include "platform/automation/object.h"

#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace automation {

Variant Object::InvokeByName(const std::string&, std::vector<Variant>&) {
  RaiseRuntime(kMemberNotSupported);
}

Variant Object::InvokeById(int32_t, std::vector<Variant>&) { RaiseRuntime(kMemberNotSupported); }

int32_t Object::GetIdOfName(const std::string&) const { return -1; }

}  // namespace automation
