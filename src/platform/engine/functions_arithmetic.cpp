// The arithmetic operators: + (also concatenation), -, *, / and %, and the range checks of
// int and bigint results.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/engine/function_support.h"

namespace engine::sqlfn {

namespace {

// A number as mantissa * 10^exponent; doubles are taken by their shortest text, which is the
// decimal number that was written.
bool ToDecimal(sqlite3_value* value, Int128& mantissa, int& exponent) {
  if (sqlite3_value_type(value) == SQLITE_INTEGER) {
    mantissa = sqlite3_value_int64(value);
    exponent = 0;
    return true;
  }
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_value_double(value), std::chars_format::scientific);
  std::string_view text(buffer, static_cast<size_t>(r.ptr - buffer));
  size_t e = text.find('e');
  if (e == std::string_view::npos) return false;
  int exp = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exp);
  bool negative = text[0] == '-';
  Int128 m = 0;
  int fraction = 0;
  bool afterPoint = false;
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (text[i] == '.') {
      afterPoint = true;
      continue;
    }
    m = m * 10 + (text[i] - '0');
    if (afterPoint) ++fraction;
  }
  mantissa = negative ? -m : m;
  exponent = exp - fraction;
  return true;
}

double DecimalToDouble(Int128 mantissa, int exponent) {
  std::string text = ScaledToText(mantissa, 0) + "e" + std::to_string(exponent);
  return std::strtod(text.c_str(), nullptr);
}

// Brings two decimals to the same exponent; false when that would overflow.
bool Align(Int128& a, int& ea, Int128& b, int& eb) {
  while (ea > eb) {
    if (a > static_cast<Int128>(1) << 120 || a < -(static_cast<Int128>(1) << 120)) return false;
    a *= 10;
    --ea;
  }
  while (eb > ea) {
    if (b > static_cast<Int128>(1) << 120 || b < -(static_cast<Int128>(1) << 120)) return false;
    b *= 10;
    --eb;
  }
  return true;
}

enum class ArithOp { Add, Subtract, Multiply };

// Numeric operands of an arithmetic operator, text converted as SQL Server converts it.
bool NumericOperands(sqlite3_context* context, sqlite3_value** argv, int types[2]) {
  for (int i = 0; i < 2; ++i) {
    types[i] = sqlite3_value_numeric_type(argv[i]);
    if (types[i] != SQLITE_INTEGER && types[i] != SQLITE_FLOAT) {
      RaiseFromFunction(context, 245, "Conversion failed when converting the varchar value '" +
                                          ValueText(argv[i]) + "' to data type int.");
      return false;
    }
  }
  return true;
}

// Integer arithmetic stays integer; otherwise the operands are added, subtracted or
// multiplied as the decimals they were written as, so 0.1 + 0.2 = 0.3 exactly.
void Arithmetic(sqlite3_context* context, sqlite3_value** argv, ArithOp op) {
  int types[2];
  if (!NumericOperands(context, argv, types)) return;
  if (types[0] == SQLITE_INTEGER && types[1] == SQLITE_INTEGER) {
    int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]), result;
    bool overflow = op == ArithOp::Add ? __builtin_add_overflow(a, b, &result)
                    : op == ArithOp::Subtract ? __builtin_sub_overflow(a, b, &result)
                                              : __builtin_mul_overflow(a, b, &result);
    if (overflow) {
      RaiseFromFunction(context, 8115, "Arithmetic overflow error converting expression to data type int.");
      return;
    }
    sqlite3_result_int64(context, result);
    return;
  }
  Int128 a, b;
  int ea, eb;
  double da = sqlite3_value_double(argv[0]), db = sqlite3_value_double(argv[1]);
  if (ToDecimal(argv[0], a, ea) && ToDecimal(argv[1], b, eb)) {
    if (op == ArithOp::Multiply) {
      sqlite3_result_double(context, DecimalToDouble(a * b, ea + eb));
      return;
    }
    if (Align(a, ea, b, eb)) {
      sqlite3_result_double(context, DecimalToDouble(op == ArithOp::Add ? a + b : a - b, ea));
      return;
    }
  }
  sqlite3_result_double(context, op == ArithOp::Add ? da + db : op == ArithOp::Subtract ? da - db : da * db);
}

// `/` and `%`: integers divide as integers (truncating); a zero divisor raises 8134.
void DivideOrModulo(sqlite3_context* context, sqlite3_value** argv, bool modulo) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  int types[2];
  if (!NumericOperands(context, argv, types)) return;
  if (sqlite3_value_double(argv[1]) == 0) {
    RaiseFromFunction(context, 8134, "Divide by zero error encountered.");
    return;
  }
  if (types[0] == SQLITE_INTEGER && types[1] == SQLITE_INTEGER) {
    int64_t a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
    if (b == -1) {
      sqlite3_result_int64(context, modulo ? 0 : -a);
      return;
    }
    sqlite3_result_int64(context, modulo ? a % b : a / b);
    return;
  }
  double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
  sqlite3_result_double(context, modulo ? std::fmod(a, b) : a / b);
}

}  // namespace

void Minus(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  Arithmetic(context, argv, ArithOp::Subtract);
}

void Multiply(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  Arithmetic(context, argv, ArithOp::Multiply);
}

void Divide(sqlite3_context* context, int, sqlite3_value** argv) { DivideOrModulo(context, argv, false); }
void Modulo(sqlite3_context* context, int, sqlite3_value** argv) { DivideOrModulo(context, argv, true); }

void Plus(sqlite3_context* context, int, sqlite3_value** argv) {
  int ta = sqlite3_value_type(argv[0]);
  int tb = sqlite3_value_type(argv[1]);
  if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  if ((ta == SQLITE_TEXT && tb == SQLITE_TEXT) || (ta == SQLITE_BLOB && tb == SQLITE_BLOB)) {
    int na = sqlite3_value_bytes(argv[0]);
    int nb = sqlite3_value_bytes(argv[1]);
    const void* a = ta == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(argv[0])) : sqlite3_value_blob(argv[0]);
    const void* b = tb == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(argv[1])) : sqlite3_value_blob(argv[1]);
    std::string joined;
    joined.reserve(static_cast<size_t>(na + nb));
    joined.append(static_cast<const char*>(a), static_cast<size_t>(na));
    joined.append(static_cast<const char*>(b), static_cast<size_t>(nb));
    if (ta == SQLITE_TEXT) {
      sqlite3_result_text(context, joined.data(), static_cast<int>(joined.size()), SQLITE_TRANSIENT);
    } else {
      sqlite3_result_blob(context, joined.data(), static_cast<int>(joined.size()), SQLITE_TRANSIENT);
    }
    return;
  }
  // Numbers: text converts to a number as SQL Server converts it to the other operand's type.
  Arithmetic(context, argv, ArithOp::Add);
}

// The result of int arithmetic: an integer outside the int range raises 8115, as the int
// result type of SQL Server cannot hold it. __int(x, 2) checks the smallint range instead
// (the negation of a smallint).
void IntResult(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
    bool smallint = argc > 1 && sqlite3_value_int(argv[1]) == 2;
    int64_t value = sqlite3_value_int64(argv[0]);
    int64_t max = smallint ? std::numeric_limits<int16_t>::max() : std::numeric_limits<int32_t>::max();
    int64_t min = smallint ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int32_t>::min();
    if (value > max || value < min) {
      RaiseFromFunction(context, 8115, smallint ? "Arithmetic overflow error converting expression to data type smallint."
                                                : "Arithmetic overflow error converting expression to data type int.");
      return;
    }
  }
  sqlite3_result_value(context, argv[0]);
}

// The result of bigint arithmetic: SQLite turns an integer result beyond 64 bits into a real,
// where SQL Server raises 8115.
void BigIntResult(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
    double value = sqlite3_value_double(argv[0]);
    if (value >= 9223372036854775808.0 || value <= -9223372036854775808.0) {
      RaiseFromFunction(context, 8115, "Arithmetic overflow error converting expression to data type bigint.");
      return;
    }
  }
  sqlite3_result_value(context, argv[0]);
}

namespace {

// A chain operand: an integer, or a real for any other number (text is read as a number, as
// SQLite's own operators read it).
struct ChainValue {
  bool integer = true;
  int64_t i = 0;
  double d = 0;
};

ChainValue ChainOperand(sqlite3_value* value) {
  ChainValue v;
  int type = sqlite3_value_numeric_type(value);
  if (type == SQLITE_INTEGER) {
    v.i = sqlite3_value_int64(value);
  } else {
    v.integer = false;
    v.d = sqlite3_value_double(value);
  }
  return v;
}

}  // namespace

void IntegerChain(sqlite3_context* context, int argc, sqlite3_value** argv) {
  const unsigned char* ops = argc > 0 ? sqlite3_value_text(argv[0]) : nullptr;
  if (ops == nullptr || sqlite3_value_bytes(argv[0]) != argc - 2) {
    sqlite3_result_error(context, "__ichain: one operator per step expected", -1);
    return;
  }
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  ChainValue acc = ChainOperand(argv[1]);
  for (int k = 0; k + 2 < argc; ++k) {
    sqlite3_value* next = argv[k + 2];
    if (sqlite3_value_type(next) == SQLITE_NULL) {
      // Null stays Null: no later step can overflow.
      sqlite3_result_null(context);
      return;
    }
    char op = static_cast<char>(ops[k]);
    bool bigint = op == 'a' || op == 's' || op == 'm';
    if (bigint) op = op == 'a' ? '+' : op == 's' ? '-' : '*';
    const char* overflow = bigint ? "Arithmetic overflow error converting expression to data type bigint."
                                  : "Arithmetic overflow error converting expression to data type int.";
    ChainValue b = ChainOperand(next);
    if (acc.integer && b.integer) {
      int64_t result;
      bool over = op == '+' ? __builtin_add_overflow(acc.i, b.i, &result)
                  : op == '-' ? __builtin_sub_overflow(acc.i, b.i, &result)
                              : __builtin_mul_overflow(acc.i, b.i, &result);
      if (over || (!bigint && (result > std::numeric_limits<int32_t>::max() ||
                               result < std::numeric_limits<int32_t>::min()))) {
        RaiseFromFunction(context, 8115, overflow);
        return;
      }
      acc.i = result;
      continue;
    }
    double x = acc.integer ? static_cast<double>(acc.i) : acc.d;
    double y = b.integer ? static_cast<double>(b.i) : b.d;
    acc.integer = false;
    acc.d = op == '+' ? x + y : op == '-' ? x - y : x * y;
    if (bigint && (acc.d >= 9223372036854775808.0 || acc.d <= -9223372036854775808.0)) {
      RaiseFromFunction(context, 8115, overflow);
      return;
    }
  }
  if (acc.integer) {
    sqlite3_result_int64(context, acc.i);
  } else {
    sqlite3_result_double(context, acc.d);
  }
}

}  // namespace engine::sqlfn
