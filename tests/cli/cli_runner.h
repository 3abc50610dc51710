// Runs the glimport program built beside the test program (<build>/glimport) and keeps its
// standard output and standard error apart.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../support/gl_database.h"

namespace clitest {

struct Output {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

inline std::string GlimportPath() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "glimport")
      .string();
}

// Runs `glimport <args>` (args as typed in a shell); stderr goes through a file in scratchDir.
inline Output Run(const std::string& args, const std::string& scratchDir) {
  Output r;
  const std::string errPath = scratchDir + "/stderr.txt";
  const std::string command =
      ShellQuote(GlimportPath()) + " " + args + " 2>" + ShellQuote(errPath);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream err(errPath, std::ios::binary);
  std::ostringstream text;
  text << err.rdbuf();
  r.err = text.str();
  return r;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace clitest
