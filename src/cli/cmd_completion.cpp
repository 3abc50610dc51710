// glimport completion: prints the shell completion script (bash), see manual.h.
#include <cstdio>

#include "cli/commands.h"
#include "cli/manual.h"

namespace glimport {
namespace {

const char* const kHelp =
    "usage: glimport completion bash\n\n"
    "Prints a bash completion script for glimport: commands, options and their values. Load\n"
    "it with\n"
    "  source <(glimport completion bash)\n"
    "or install it as share/bash-completion/completions/glimport.\n";

int Run(const ParsedOptions& options) {
  if (options.Positional().size() != 1 || options.Positional()[0] != "bash") {
    throw UsageError("give the shell: bash");
  }
  std::fputs(BashCompletion().c_str(), stdout);
  return 0;
}

const CommandRegistrar kRegistrar{
    {"completion", "print the bash completion script", kHelp, Run, 100, {}}};

}  // namespace
}  // namespace glimport
