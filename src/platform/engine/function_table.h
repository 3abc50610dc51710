// The built-in functions of T-SQL that the engine knows, one row each: name, number of
// arguments, what the result is (for `+` and for type inference), whether its text compares
// without regard to case, whether it is an aggregate, and how it is written in SQLite SQL.
// Adding a function is adding a row (and, when its SQLite form depends on more than the text
// of its arguments, an emitter). A function that takes a datepart first (DATEADD(month, ...))
// says so in its row; the datepart is checked when the call is written and reaches the SQLite
// function as its full name in quotes.
//
// The table is constant and shared by every thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/ast.h"
#include "platform/engine/sql_type.h"

namespace engine {

class Generator;

// What an operand is known to be without the sources in scope: `+` concatenates texts and
// adds numbers.
enum class ValueKind { Unknown, Number, Text };

// The type SQL Server gives a function's result.
enum class FunctionType {
  Unknown,    // not evident from the call
  Int,        // int
  Float,      // float
  DateTime,   // datetime
  DateOf,     // the type of the last argument, a date; datetime for a text (DATEADD)
  Power,      // POWER: see PowerResultType
  Text,       // varchar(8000)
  Argument,   // the type of the first argument (MAX, ABS, ...)
  Sum,        // SUM/AVG: int or bigint for integers, decimal(38, s) for decimals
  IsNull,     // the first argument's type, else the second's
  Coalesce,   // the highest-ranked type of the arguments
};

struct BuiltinFunction;

// A call being written: emitters append to `out` and write arguments through Arg/Args.
struct FunctionCall {
  const Expr& expr;
  std::string& out;
  Generator& generator;
  const BuiltinFunction& function;

  // Appends argument i as SQLite SQL (a datepart as its full name in quotes).
  void Arg(size_t i);
  // Appends arguments from `from` on, separated by ", ".
  void Args(size_t from = 0);
  // Argument i as SQLite SQL.
  std::string ArgText(size_t i);
  // Appends `form` with each "{i}" (one digit) replaced by argument i.
  void Form(std::string_view form);
  // The type of argument i in the sources in scope.
  SqlType ArgType(size_t i);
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
  // The first argument is a datepart (year, yy, ...; DatepartName): 155 for another name,
  // 1023 for an argument that is no name.
  bool datepart = false;
};

// The row of a function name (upper case); nullptr for a name the engine does not know.
const BuiltinFunction* FindBuiltinFunction(std::string_view name);

// The type of POWER(x, y) for x of type `first`: int for tinyint, smallint and int, bigint,
// decimal(38, s) for decimal(p, s), money for both money types, float for the rest.
SqlType PowerResultType(const SqlType& first);

}  // namespace engine
