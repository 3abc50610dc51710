// The command table (see commands.h).
#include "cli/commands.h"

#include <algorithm>
#include <cstdio>
#include <list>

namespace glimport {
namespace {

// Function-local so that registrars in other files may run first. A list, so that pointers
// handed out by FindCommand stay valid while later registrars add to it.
std::list<CommandInfo>& Table() {
  static std::list<CommandInfo> table;
  return table;
}

bool IsChildOf(const CommandInfo& info, const char* parent) {
  if (parent == nullptr || info.parent == nullptr) return parent == info.parent;
  return std::string(parent) == info.parent;
}

std::vector<CommandInfo> Sorted(const char* parent) {
  std::vector<CommandInfo> sorted;
  for (const CommandInfo& info : Table()) {
    if (IsChildOf(info, parent)) sorted.push_back(info);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CommandInfo& a, const CommandInfo& b) { return a.order < b.order; });
  return sorted;
}

const CommandInfo* Find(const char* parent, const std::string& name) {
  for (const CommandInfo& info : Table()) {
    if (IsChildOf(info, parent) && name == info.name) return &info;
  }
  return nullptr;
}

}  // namespace

CommandRegistrar::CommandRegistrar(const CommandInfo& info) { Table().push_back(info); }

std::vector<CommandInfo> Commands() { return Sorted(nullptr); }

std::vector<CommandInfo> Subcommands(const std::string& parent) { return Sorted(parent.c_str()); }

const CommandInfo* FindCommand(const std::string& name) { return Find(nullptr, name); }

const CommandInfo* FindSubcommand(const std::string& parent, const std::string& name) {
  return Find(parent.c_str(), name);
}

std::string FullName(const CommandInfo& command) {
  return command.parent == nullptr ? command.name
                                   : std::string(command.parent) + " " + command.name;
}

std::string CommandHelp(const CommandInfo& command) {
  std::string text = command.help;
  if (!command.options.empty()) text += "\noptions:\n" + OptionsHelp(command.options);
  const std::vector<CommandInfo> subs = Subcommands(command.name);
  if (!subs.empty()) text += "\ncommands:\n";
  for (const CommandInfo& sub : subs) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-14s %s\n", sub.name, sub.summary);
    text += line;
  }
  return text;
}

const CommandInfo& SelectSubcommand(const CommandInfo& command, std::vector<std::string>* args) {
  if (args->empty() || (*args)[0].empty() || (*args)[0][0] == '-' ||
      Subcommands(command.name).empty()) {
    return command;
  }
  const CommandInfo* sub = FindSubcommand(command.name, (*args)[0]);
  if (sub == nullptr) {
    throw UsageError("unknown " + FullName(command) + " command '" + (*args)[0] + "'");
  }
  args->erase(args->begin());
  return *sub;
}

int RunCommandLine(const CommandInfo& parent, const std::vector<std::string>& allArgs) {
  std::vector<std::string> args = allArgs;
  const CommandInfo& command = SelectSubcommand(parent, &args);
  if (command.run == nullptr) {
    std::string names;
    for (const CommandInfo& sub : Subcommands(command.name)) {
      names += (names.empty() ? "" : ", ") + std::string(sub.name);
    }
    throw UsageError("give one of " + names);
  }
  return command.run(ParseOptions(args, command.options));
}

}  // namespace glimport
