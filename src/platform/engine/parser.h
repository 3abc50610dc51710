// Recursive-descent parser of Transact-SQL batches.
//
// Statements follow each other with or without semicolons, as SQL Server allows. Expressions
// use SQL Server's precedence: unary ~ - +; * / %; + - & | ^ (one level, left to right);
// comparisons, LIKE, IN, BETWEEN, IS NULL; NOT; AND; OR. A syntax error raises engine::Error
// 102 naming the token where parsing stopped.
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/ast.h"
#include "platform/engine/tokenizer.h"

namespace engine {

Batch ParseBatch(std::string_view text);
// The same with the tokens of `text` at hand (Tokenize(text)).
Batch ParseBatch(std::string_view text, std::vector<Token> tokens);

}  // namespace engine
