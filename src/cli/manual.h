// The manual page and the bash completion of glimport, both written from the command table
// (commands.h) and each command's option table, so that they always name the options that the
// command line accepts.
//
//   glimport --help-man          the manual page (roff, section 1) on standard output
//   glimport completion bash     a bash completion script (source it, or install it as
//                                share/bash-completion/completions/glimport)
#pragma once

#include <string>

namespace glimport {

// The manual page; version goes into its header.
std::string ManualPage(const std::string& sVersion);

// The bash completion script: commands, subcommands, each command's options, the fixed
// values of options that have them, files for FILE and directories for DIR values.
std::string BashCompletion();

}  // namespace glimport
