// The command table of glimport.
//
// Each command lives in its own file (cmd_<name>.cpp) and registers itself with a static
// CommandRegistrar, so a new command needs no edit elsewhere:
//
//   namespace glimport {
//   namespace {
//   int RunStatus(const std::vector<std::string>& args) { ... }
//   const CommandRegistrar kStatus{{"status", "watermarks and row counts", kStatusHelp,
//                                   RunStatus, 60}};
//   }  // namespace
//   }  // namespace glimport
//
// A command's Run receives the arguments after its name and returns the exit status. It may
// raise automation::Error (printed by main as number, source and description, exit 1) or
// UsageError (printed with a hint to --help, exit 2). "--help" is handled by main before Run
// is called: it prints the command's help text.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace glimport {

using RunFunction = int (*)(const std::vector<std::string>& args);

struct CommandInfo {
  const char* name;     // as typed on the command line
  const char* summary;  // one line for the overview
  const char* help;     // the full text of `glimport <name> --help`
  RunFunction run;
  int order;            // position in the overview (ascending)
};

class CommandRegistrar {
 public:
  explicit CommandRegistrar(const CommandInfo& info);
};

// Every registered command, ordered by `order`.
std::vector<CommandInfo> Commands();
// The command of that name, or nullptr.
const CommandInfo* FindCommand(const std::string& name);

// A wrong command line; main prints it with a pointer to --help and exits with 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace glimport
