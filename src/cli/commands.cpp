// The command table (see commands.h).
#include "cli/commands.h"

#include <algorithm>

namespace glimport {
namespace {

// Function-local so that registrars in other files may run first.
std::vector<CommandInfo>& Table() {
  static std::vector<CommandInfo> table;
  return table;
}

}  // namespace

CommandRegistrar::CommandRegistrar(const CommandInfo& info) { Table().push_back(info); }

std::vector<CommandInfo> Commands() {
  std::vector<CommandInfo> sorted = Table();
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CommandInfo& a, const CommandInfo& b) { return a.order < b.order; });
  return sorted;
}

const CommandInfo* FindCommand(const std::string& name) {
  for (const CommandInfo& info : Table()) {
    if (name == info.name) return &info;
  }
  return nullptr;
}

}  // namespace glimport
