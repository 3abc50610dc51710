// Argument helpers for the late-bound members of the utility objects.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace opvgl::utility {

// The argument at index, raising 449 ("Argument not optional") when it was not passed.
inline const automation::Variant& RequiredArg(const std::vector<automation::Variant>& args,
                                              size_t index) {
  if (index >= args.size() || args[index].IsMissing()) {
    automation::RaiseRuntime(automation::kArgumentNotOptional);
  }
  return args[index];
}

}  // namespace opvgl::utility
