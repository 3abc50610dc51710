// Scripts of GO-separated batches (see ExecuteScript in interfaces/ado.h).
#include <sstream>
#include <string>
#include <vector>

#include "interfaces/ado.h"

namespace ado {
namespace {

// The line without blanks, upper-cased; "GO" marks the end of a batch.
std::string Squeezed(const std::string& line) {
  std::string word;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r') continue;
    // Only ASCII letters are upper-cased, so " go ", "Go" and "G O" all squeeze to "GO", while
    // "GO;" does not.
    word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return word;
}

bool IsStatementLine(const std::string& line) {
  size_t first = line.find_first_not_of(" \t\r");
  // A line counts only when it holds something other than blanks and does not start with a "--"
  // comment.
  return first != std::string::npos && line.compare(first, 2, "--") != 0;
}

}  // namespace

std::vector<ScriptBatch> SplitScript(const std::string& script) {
  std::vector<ScriptBatch> batches;
  std::istringstream in(script);
  std::string line;
  ScriptBatch batch;
  bool hasStatement = false;
  int lineNumber = 0;
  // A batch made only of blank or comment lines is dropped, and the next batch starts on the line
  // after the GO.
  auto flush = [&] {
    if (hasStatement) batches.push_back(batch);
    batch = ScriptBatch{"", lineNumber + 1};
    hasStatement = false;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    if (Squeezed(line) == "GO") {
      flush();
      continue;
    }
    batch.text += line;
    batch.text += '\n';
    hasStatement = hasStatement || IsStatementLine(line);
  }
  flush();
  return batches;
}

void ExecuteScript(const ConnectionPtr& connection, const std::string& script) {
  // The batches run in order, and an error raised by Execute stops the batches that follow.
  for (const ScriptBatch& batch : SplitScript(script)) connection->Execute(batch.text);
}

}  // namespace ado
