#include "platform/engine/parser.h"

#include <algorithm>
#include <iterator>

#include "platform/engine/errors.h"
#include "platform/engine/parser_impl.h"

namespace engine {

namespace {

// In ascending order, for a binary search.
constexpr std::string_view kReserved[] = {
    "ADD", "ALL", "ALTER", "AND", "AS", "ASC", "BEGIN", "BETWEEN", "BY", "CASE", "COMMIT",
    "CREATE", "CROSS", "DECLARE", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END",
    "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "FROM", "FULL", "GO", "GROUP", "HAVING", "IF", "IN",
    "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "LEFT", "LIKE", "NOT", "NULL", "ON",
    "OPTION", "OR", "ORDER", "OUTER", "PRINT", "RETURN", "RIGHT", "ROLLBACK", "SELECT", "SET",
    "TABLE", "THEN", "TOP", "TRUNCATE", "UNION", "UPDATE", "VALUES", "WHEN", "WHERE", "WHILE",
    "WITH",
};
static_assert(std::is_sorted(std::begin(kReserved), std::end(kReserved)));

constexpr size_t kLongestReserved = 9;  // INTERSECT

}  // namespace

bool IsReservedWord(std::string_view word) {
  if (word.size() > kLongestReserved) return false;
  char upper[kLongestReserved];
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return std::binary_search(std::begin(kReserved), std::end(kReserved), std::string_view(upper, word.size()));
}

namespace {

// A syntax error gets the line of the token where the parser stopped.
Batch ParseLocated(std::string_view text, Parser& parser) {
  try {
    return parser.ParseAll();
  } catch (Error& e) {
    if (e.Line() == 0) e.SetLine(LineAt(text, parser.Position()));
    throw;
  }
}

}  // namespace

Batch ParseBatch(std::string_view text) {
  Parser parser(text);
  return ParseLocated(text, parser);
}

Batch ParseBatch(std::string_view text, std::vector<Token> tokens) {
  Parser parser(text, std::move(tokens));
  return ParseLocated(text, parser);
}

}  // namespace engine
