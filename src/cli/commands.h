// The command table of glimport.
//
// Each command lives in its own file (cmd_<name>.cpp) and registers itself with a static
// CommandRegistrar, so a new command needs no edit elsewhere:
//
//   namespace glimport {
//   namespace {
//   int RunStatus(const ParsedOptions& options) { ... }
//   const CommandRegistrar kStatus{{"status", "watermarks and row counts", kStatusHelp,
//                                   RunStatus, 60, DsnOptionSpecs()}};
//   }  // namespace
//   }  // namespace glimport
//
// The command's option table parses its command line (main does that before Run is called),
// and writes the options section of its --help, its part of the manual page and its bash
// completion. A subcommand (`glimport ledger balances`) names its parent command.
//
// Run receives the parsed options and returns the exit status. It may raise
// automation::Error (printed by main as number, source and description, exit 1) or
// UsageError (printed with a hint to --help, exit 2). "--help" is handled by main before Run
// is called: it prints the command's help text and its options (CommandHelp).
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/options.h"

namespace glimport {

using RunFunction = int (*)(const ParsedOptions& options);

struct CommandInfo {
  const char* name;     // as typed on the command line
  const char* summary;  // one line for the overview
  std::string help;     // usage and description; the options section is added from `options`
  RunFunction run;      // nullptr for a command made only of subcommands
  int order;            // position in the overview (ascending)
  OptionTable options;
  const char* parent = nullptr;  // the command this one is a subcommand of
};

class CommandRegistrar {
 public:
  explicit CommandRegistrar(const CommandInfo& info);
};

// Every top-level command, ordered by `order`.
std::vector<CommandInfo> Commands();
// The subcommands of a command, ordered by `order` (empty for most).
std::vector<CommandInfo> Subcommands(const std::string& parent);
// The top-level command of that name, or nullptr.
const CommandInfo* FindCommand(const std::string& name);
// The subcommand of that name under parent, or nullptr.
const CommandInfo* FindSubcommand(const std::string& parent, const std::string& name);

// "ledger balances" for a subcommand, the name for the others.
std::string FullName(const CommandInfo& command);
// The text of `glimport <command> --help`: the help, then the options; for a command with
// subcommands, the help of each of them.
std::string CommandHelp(const CommandInfo& command);
// The subcommand that args[0] names, removed from args, when command has subcommands and
// args[0] is not an option; UsageError when it names none. Otherwise command itself.
const CommandInfo& SelectSubcommand(const CommandInfo& command, std::vector<std::string>* args);
// Parses args with the option table of the command (or of the subcommand args[0] names) and
// runs it.
int RunCommandLine(const CommandInfo& command, const std::vector<std::string>& args);

// A wrong command line; main prints it with a pointer to --help and exits with 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace glimport
