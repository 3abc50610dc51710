#include "platform/engine/parser.h"

#include "platform/engine/errors.h"
#include "platform/engine/parser_impl.h"

namespace engine {

namespace {

constexpr std::string_view kReserved[] = {
    "ADD", "ALL", "ALTER", "AND", "AS", "ASC", "BEGIN", "BETWEEN", "BY", "CASE", "CROSS",
    "CREATE", "DECLARE", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END",
    "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "FROM", "FULL", "GROUP", "HAVING", "IF", "IN",
    "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "LEFT", "LIKE", "NOT", "NULL", "ON",
    "OPTION", "OR", "ORDER", "OUTER", "RETURN", "RIGHT", "SELECT", "SET", "TABLE", "THEN",
    "TOP", "TRUNCATE", "UNION", "UPDATE", "VALUES", "WHEN", "WHERE", "WITH", "COMMIT",
    "ROLLBACK", "GO", "PRINT", "WHILE",
};

}  // namespace

bool IsReservedWord(std::string_view word) {
  for (std::string_view r : kReserved) {
    if (EqualsNoCase(word, r)) return true;
  }
  return false;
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
