// Scripts of GO-separated batches (see ExecuteScript in interfaces/ado.h).
#include <sstream>
#include <string>

#include "interfaces/ado.h"

namespace ado {
namespace {

// The line without blanks, upper-cased; "GO" marks the end of a batch.
std::string Squeezed(const std::string& line) {
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') continue;
    word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return word;
}

bool IsStatementLine(const std::string& line) {
  size_t first = line.find_first_not_of(" \t\r");
  return first != std::string::npos && line.compare(first, 2, "--") != 0;
}

}  // namespace

void ExecuteScript(const ConnectionPtr& connection, const std::string& script) {
  std::istringstream in(script);
  std::string line;
  std::string batch;
  bool hasStatement = false;
  auto flush = [&] {
    if (hasStatement) connection->Execute(batch);
    batch.clear();
    hasStatement = false;
  };
  while (std::getline(in, line)) {
    if (Squeezed(line) == "GO") {
      flush();
      continue;
    }
    batch += line;
    batch += '\n';
    hasStatement = hasStatement || IsStatementLine(line);
  }
  flush();
}

}  // namespace ado
