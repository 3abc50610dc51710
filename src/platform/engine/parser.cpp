#include "platform/engine/parser.h"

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

Batch ParseBatch(std::string_view text) {
  Parser parser(text);
  return parser.ParseAll();
}

Batch ParseBatch(std::string_view text, std::vector<Token> tokens) {
  Parser parser(text, std::move(tokens));
  return parser.ParseAll();
}

}  // namespace engine
