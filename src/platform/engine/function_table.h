// The built-in functions of T-SQL that the engine knows, one row each: name, number of
// arguments, what the result is (for `+` and for type inference), whether its text compares
// without regard to case, whether it is an aggregate, and how it is written in SQLite SQL.
// Adding a function is adding a row (and, when its SQLite form depends on more than the text
// of its arguments, an emitter).
//
// The table is constant and shared by every thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/ast.h"

namespace engine {

class Generator;

// What an operand is known to be without the sources in scope: `+` concatenates texts and
// adds numbers.
enum class ValueKind { Unknown, Number, Text };

// The type SQL Server gives a function's result.
enum class FunctionType {
  Unknown,    // not evident from the call
  Int,        // int
  DateTime,   // datetime
  Text,       // varchar(8000)
  Argument,   // the type of the first argument (MAX, ABS, ...)
  Sum,        // SUM/AVG: int or bigint for integers, decimal(38, s) for decimals
  IsNull,     // the first argument's type, else the second's
  Coalesce,   // the highest-ranked type of the arguments
};

// A call being written: emitters append to `out` and write arguments through Arg/Args.
struct FunctionCall {
  const Expr& expr;
  std::string& out;
  Generator& generator;

  // Appends argument i as SQLite SQL.
  void Arg(size_t i);
  // Appends arguments from `from` on, separated by ", ".
  void Args(size_t from = 0);
  // Argument i as SQLite SQL.
  std::string ArgText(size_t i);
  // Appends `form` with each "{i}" (one digit) replaced by argument i.
  void Form(std::string_view form);
};

using FunctionEmitter = void (*)(FunctionCall& call);

inline constexpr size_t kAnyArgs = static_cast<size_t>(-1);

struct BuiltinFunction {
  std::string_view name;   // upper case, as the parser gives it
  size_t minArgs;          // outside minArgs..maxArgs the call raises 174
  size_t maxArgs;
  ValueKind kind;
  FunctionType type;
  bool noCase;             // a text result compares, groups and sorts without regard to case
  bool aggregate;
  bool star;               // takes `*` for its argument (COUNT(*)), with no arity check then
  // A SQLite function taking the same arguments ("abs"), or the whole SQLite form of the call
  // with "{0}", "{1}" for its arguments ("substr({0}, 1, {1})", "__getdate()": a form is told
  // by its parenthesis); nullptr when `emit` writes it.
  const char* sqlite;
  FunctionEmitter emit;
};

// The row of a function name (upper case); nullptr for a name the engine does not know.
const BuiltinFunction* FindBuiltinFunction(std::string_view name);

}  // namespace engine
