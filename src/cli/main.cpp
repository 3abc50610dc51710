// glimport: the command-line host of the import component.
//
//   glimport <command> [options]     run a command (see `glimport --help`)
//   glimport <command> --help        the command's options
//   glimport --version               the version
//   glimport --help-man              the manual page (roff), see manual.h
//
// Exit status: 0 on success, 1 when the command failed with an error (printed as number in
// hexadecimal, source and description), 2 for a wrong command line.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/manual.h"
#include "cli/setup.h"
#include "platform/automation/error.h"

namespace {

void PrintOverview(FILE* out) {
  std::fprintf(out,
               "usage: glimport <command> [options]\n"
               "       glimport <command> --help\n"
               "       glimport --help-man     the manual page\n\ncommands:\n");
  for (const glimport::CommandInfo& info : glimport::Commands()) {
    std::fprintf(out, "  %-14s %s\n", info.name, info.summary);
  }
}

bool WantsHelp(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--version") {
    std::printf("glimport %s\n", GLIMPORT_VERSION);
    return 0;
  }
  if (!args.empty() && args[0] == "--help-man") {
    std::fputs(glimport::ManualPage(GLIMPORT_VERSION).c_str(), stdout);
    return 0;
  }
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintOverview(args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const glimport::CommandInfo* command = glimport::FindCommand(args[0]);
  if (command == nullptr) {
    std::fprintf(stderr, "glimport: unknown command '%s'\n\n", args[0].c_str());
    PrintOverview(stderr);
    return 2;
  }
  std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    command = &glimport::SelectSubcommand(*command, &rest);
  } catch (const glimport::UsageError& e) {
    std::fprintf(stderr, "glimport %s: %s\n(see glimport %s --help)\n", command->name, e.what(),
                 command->name);
    return 2;
  }
  const std::string sName = glimport::FullName(*command);
  if (WantsHelp(rest)) {
    std::fputs(glimport::CommandHelp(*command).c_str(), stdout);
    return 0;
  }
  try {
    glimport::SetUpProcess();
    return glimport::RunCommandLine(*command, rest);
  } catch (const glimport::UsageError& e) {
    std::fprintf(stderr, "glimport %s: %s\n(see glimport %s --help)\n", sName.c_str(), e.what(),
                 sName.c_str());
    return 2;
  } catch (const automation::Error& e) {
    glimport::PrintError(e);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glimport %s: %s\n", sName.c_str(), e.what());
    return 1;
  }
}
