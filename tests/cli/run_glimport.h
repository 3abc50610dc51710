// Runs the glimport program built beside the test program (<build>/glimport) through a shell,
// as a user types it, and collects what it prints. Shared by the CLI tests.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

struct GlimportResult {
  int status = -1;  // the exit status; -1 when the program did not run or did not exit
  std::string out;  // standard output and standard error, in order
};

// s between apostrophes for the shell, so that it reaches the program as one argument.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// The path of the glimport program of this build.
inline std::string GlimportPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
          "glimport")
      .string();
}

// Runs a shell command line and collects its standard output.
inline GlimportResult RunShell(const std::string& sCommand) {
  GlimportResult r;
  FILE* pipe = popen(sCommand.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// Runs `glimport <sArgs>`; sArgs is shell text (quote paths with ShellQuote).
inline GlimportResult RunGlimport(const std::string& sArgs) {
  return RunShell(ShellQuote(GlimportPath()) + " " + sArgs + " 2>&1");
}

struct GlimportOutput {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// As RunGlimport, with standard error kept apart (through a file in sScratchDir).
inline GlimportOutput RunGlimportApart(const std::string& sArgs, const std::string& sScratchDir) {
  const std::string sErrPath = sScratchDir + "/glimport-stderr.txt";
  const GlimportResult run =
      RunShell(ShellQuote(GlimportPath()) + " " + sArgs + " 2>" + ShellQuote(sErrPath));
  GlimportOutput r{run.status, run.out, ""};
  std::ifstream err(sErrPath, std::ios::binary);
  std::ostringstream text;
  text << err.rdbuf();
  r.err = text.str();
  return r;
}

inline bool Contains(const std::string& sText, const std::string& sPart) {
  return sText.find(sPart) != std::string::npos;
}

}  // namespace testsupport
