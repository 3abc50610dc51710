// The manual page and the bash completion name every option that each command's --help lists
// (all three come from one option table per command), and the completion works in bash.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../support/gl_database.h"
#include "run_glimport.h"

namespace {

using testsupport::Contains;
using testsupport::RunGlimport;
using testsupport::ShellQuote;

// The commands of `glimport --help`, with the subcommands that `<command> --help` lists.
std::vector<std::string> CommandNames() {
  // The names come only from the help texts, so a command added to the option tables is covered
  // without changing this test.
  std::vector<std::string> names;
  const std::string text = RunGlimport("--help").out;
  // Reading starts at the "commands:" heading; if the top-level help has no such heading, find
  // returns npos and substr throws std::out_of_range, which fails the test.
  std::istringstream lines(text.substr(text.find("commands:")));
  std::string line;
  // Drops the "commands:" heading line itself.
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    // Command lines are indented by exactly two spaces, so a third-column space marks a wrapped or
    // deeper line; these and short or blank lines are skipped, and scanning goes on to the end of
    // the text.
    if (line.size() < 3 || line[2] == ' ') continue;
    // The name runs from column 2 to the next space, e.g. "  ledger  ..." gives "ledger"; with no
    // space find returns npos and substr takes the rest of the line.
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    names.push_back(name);
    const std::string sub = RunGlimport(name + " --help").out;
    const size_t at = sub.find("commands:\n");
    // Commands whose own help has no "commands:" section have no subcommands.
    if (at == std::string::npos) continue;
    std::istringstream subLines(sub.substr(at));
    std::getline(subLines, line);
    // Unlike the outer loop, the subcommand list ends at its first line of two characters or
    // fewer, so text after the block is not read as subcommands.
    while (std::getline(subLines, line) && line.size() > 2) {
      // Subcommands are recorded with their parent, e.g. "ledger journal", the form used in the
      // page's section titles and the completion's quoted keys.
      names.push_back(name + " " + line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return names;
}

// "--name" of every option line of a help text ("  --name ..." or "  -e, --name ...").
std::vector<std::string> HelpOptions(const std::string& help) {
  std::vector<std::string> options;
  std::istringstream lines(help.substr(help.find("options:")));
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find("--");
    // rfind with position 0 is a prefix test: the line must start with "  -"; for "  -e, --name X"
    // at is 6 and the pushed text is "--name".
    if (line.rfind("  -", 0) != 0 || at == std::string::npos) continue;
    options.push_back(line.substr(at, line.find(' ', at) - at));
  }
  return options;
}

// Roff prints a bare '-' as a hyphen, so the page writes each one as "\-": "--format" becomes
// "\-\-format" and "has-connect" becomes "has\-connect".
std::string RoffOption(const std::string& option) {
  std::string roff;
  for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff;
}

TEST(Manual, PageAndCompletionNameEveryOptionOfEveryCommand) {
  const std::string page = RunGlimport("--help-man").out;
  const std::string completion = RunGlimport("completion bash").out;
  ASSERT_TRUE(Contains(page, ".TH GLIMPORT 1")) << page;
  const std::vector<std::string> names = CommandNames();
  // A lower bound on the command count, so that a help layout this parser cannot read fails here
  // instead of checking nothing.
  ASSERT_GE(names.size(), 14u);
  for (const std::string& name : names) {
    EXPECT_TRUE(Contains(page, ".SS \"glimport " + RoffOption(name) + "\"")) << name;
    const std::string help = RunGlimport(name + " --help").out;
    // HelpOptions cuts at "options:" without checking for it, so commands without that section are
    // skipped first.
    if (!Contains(help, "options:")) continue;
    for (const std::string& option : HelpOptions(help)) {
      EXPECT_TRUE(Contains(page, RoffOption(option))) << name << " " << option;
      // An option passes if the completion keys it with its command in quotes or lists it anywhere
      // after a space.
      EXPECT_TRUE(Contains(completion, "\"" + name + " " + option + "\"") ||
                  Contains(completion, " " + option))
          << name << " " << option;
    }
  }
}

// Runs the completion in bash for the words typed so far (the last one being completed).
std::string Complete(const std::string& words, const std::string& dir) {
  const std::string script = dir + "/glimport.bash";
  RunGlimport("completion bash > " + ShellQuote(script));
  // The script is sourced in a fresh bash, COMP_WORDS is built from the words as shell text (so ''
  // is an empty word), COMP_CWORD points at its last word, and COMPREPLY is printed joined by
  // single spaces.
  const std::string out =
      testsupport::RunShell("bash -c " + ShellQuote("source " + ShellQuote(script) +
                                                    "; COMP_WORDS=(" + words +
                                                    "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                                    "_glimport; echo \"${COMPREPLY[*]}\""))
          .out;
  // Only the first output line is kept, the reply printed by echo.
  return out.substr(0, out.find('\n'));
}

TEST(Manual, BashCompletesCommandsOptionsAndValues) {
  testsupport::TempDir dir;
  struct Case {
    std::string words;
    std::string expected;
  };
  // The '' word makes the word being completed empty, so every value of --format is offered.
  for (const Case& c : {Case{"glimport has", "has-connect"}, Case{"glimport sql --form", "--format"},
                        Case{"glimport sql --format ''", "table csv json"},
                        Case{"glimport ledger jo", "journal"},
                        Case{"glimport ledger balances --kind q", "quantity"},
                        Case{"glimport ledger journal --unp", "--unposted"},
                        Case{"glimport status --format j", "json"},
                        Case{"glimport has-connect --che", "--check"}}) {
    EXPECT_EQ(Complete(c.words, dir.Path()), c.expected) << c.words;
  }
}

}  // namespace
