// The manual page and the bash completion (see manual.h).
#include "cli/manual.h"

#include <vector>

#include "cli/commands.h"

namespace glimport {
namespace {

// Text for roff: backslashes doubled as \e, a leading "." or "'" guarded, "-" as \-.
std::string Roff(const std::string& sText) {
  std::string out;
  bool bLineStart = true;
  for (char c : sText) {
    if (bLineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    bLineStart = c == '\n';
  }
  return out;
}

std::string OptionName(const OptionSpec& spec) {
  std::string name = (spec.shortName.empty() ? "" : "\\-" + spec.shortName + ", ") + "\\-\\-" +
                     Roff(spec.name);
  return "\\fB" + name + "\\fR" +
         (spec.takesValue ? " \\fI" + Roff(spec.valueName.empty() ? "VALUE" : spec.valueName) + "\\fR"
                          : "");
}

void AppendCommand(std::string& page, const CommandInfo& command) {
  page += ".SS \"glimport " + Roff(FullName(command)) + "\"\n";
  page += Roff(command.summary) + ".\n.PP\n.nf\n" + Roff(command.help) + ".fi\n";
  for (const OptionSpec& spec : command.options) {
    page += ".TP\n" + OptionName(spec) + "\n";
    std::string help = spec.help;
    for (char& c : help) {
      if (c == '\n') c = ' ';
    }
    page += Roff(help) + "\n";
  }
  for (const CommandInfo& sub : Subcommands(command.name)) AppendCommand(page, sub);
}

// "a b c" for the completion's word lists.
std::string Words(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

void AppendCompletionCases(std::string& script, const CommandInfo& command) {
  const std::string key = FullName(command);
  std::vector<std::string> options = {"--help"};
  for (const OptionSpec& spec : command.options) {
    options.push_back("--" + spec.name);
    if (!spec.shortName.empty()) options.push_back("-" + spec.shortName);
    if (!spec.takesValue) continue;
    std::vector<std::string> names = {"--" + spec.name};
    if (!spec.shortName.empty()) names.push_back("-" + spec.shortName);
    for (const std::string& name : names) {
      script += "    \"" + key + " " + name + "\") ";
      if (!spec.choices.empty()) {
        script += "COMPREPLY=($(compgen -W \"" + Words(spec.choices) + "\" -- \"$cur\"));;\n";
      } else if (spec.valueName == "FILE") {
        script += "COMPREPLY=($(compgen -f -- \"$cur\"));;\n";
      } else if (spec.valueName == "DIR") {
        script += "COMPREPLY=($(compgen -d -- \"$cur\"));;\n";
      } else {
        script += "COMPREPLY=();;\n";
      }
    }
  }
  // Subcommands first: their patterns begin with the parent's name.
  std::vector<std::string> subs;
  for (const CommandInfo& sub : Subcommands(command.name)) {
    AppendCompletionCases(script, sub);
    subs.push_back(sub.name);
  }
  script += "    \"" + key + " \"*) COMPREPLY=($(compgen -W \"" +
            Words(subs.empty() ? options : subs) + "\" -- \"$cur\"));;\n";
}

}  // namespace

std::string ManualPage(const std::string& sVersion) {
  std::string page =
      ".TH GLIMPORT 1 \"\" \"glimport " + Roff(sVersion) + "\" \"User Commands\"\n"
      ".SH NAME\n"
      "glimport \\- bring the data of a purchase\\-sale\\-inventory system into a general ledger\n"
      ".SH SYNOPSIS\n"
      ".B glimport\n\\fIcommand\\fR [\\fIoptions\\fR]\n.br\n"
      ".B glimport\n\\fIcommand\\fR \\fB\\-\\-help\\fR\n.br\n"
      ".B glimport \\-\\-version\n"
      ".SH DESCRIPTION\n"
      "glimport hosts the import component: it makes GL and source databases on the embedded\n"
      "engine, points a ledger at its import source, imports incrementally (each data type\n"
      "keeps a watermark), shows the state of the import, runs T\\-SQL, and reaches the shared\n"
      "ledger library. A server is a directory and a database a file in it.\n"
      ".SH COMMANDS\n";
  for (const CommandInfo& command : Commands()) AppendCommand(page, command);
  page +=
      ".SH EXIT STATUS\n"
      "0 on success; 1 when the command failed (the error is printed as number, source and\n"
      "description); 2 for a wrong command line.\n"
      ".SH SEE ALSO\n"
      "README.md of the source tree: settings (GLIMPORT_DATA_ROOT, GLIMPORT_SOURCE_LOGIN,\n"
      "GLIMPORT_SOURCE_PASSWORD, ...) and the JSON shapes of \\-\\-format json.\n";
  return page;
}

std::string BashCompletion() {
  std::vector<std::string> commands = {"--help", "--version", "--help-man"};
  for (const CommandInfo& command : Commands()) commands.push_back(command.name);
  std::string script =
      "# bash completion for glimport, written by `glimport completion bash`.\n"
      "_glimport() {\n"
      "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
      "    COMPREPLY=($(compgen -W \"" + Words(commands) + "\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  local key=\"${COMP_WORDS[1]}\"\n"
      "  case \"$key\" in\n";
  for (const CommandInfo& command : Commands()) {
    if (Subcommands(command.name).empty()) continue;
    script += "    " + std::string(command.name) +
              ") [ \"$COMP_CWORD\" -gt 2 ] && key=\"$key ${COMP_WORDS[2]}\";;\n";
  }
  script +=
      "  esac\n"
      "  case \"$key $prev\" in\n";
  for (const CommandInfo& command : Commands()) AppendCompletionCases(script, command);
  script +=
      "    *) COMPREPLY=();;\n"
      "  esac\n"
      "}\n"
      "complete -o filenames -F _glimport glimport\n";
  return script;
}

}  // namespace glimport
