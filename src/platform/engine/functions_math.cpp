// Floating-point functions: SQRT, SQUARE, EXP, LOG, LOG10 and POWER. A result that is no finite
// number (the root or logarithm of a negative, an overflow) raises 3623 as in SQL Server.
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/engine/function_support.h"
#include "platform/engine/functions.h"

namespace engine::sqlfn {

namespace {

void InvalidFloatingPoint(sqlite3_context* context) {
  RaiseFromFunction(context, 3623, "An invalid floating point operation occurred.");
}

// Ends the call with a float result.
void FloatResult(sqlite3_context* context, double value) {
  if (!std::isfinite(value)) {
    InvalidFloatingPoint(context);
    return;
  }
  sqlite3_result_double(context, value);
}

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  }
  return false;
}

}  // namespace

void SquareRoot(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return;
  double x = sqlite3_value_double(argv[0]);
  if (x < 0) return InvalidFloatingPoint(context);
  FloatResult(context, std::sqrt(x));
}

void Square(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return;
  double x = sqlite3_value_double(argv[0]);
  FloatResult(context, x * x);
}

void Exponential(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return;
  FloatResult(context, std::exp(sqlite3_value_double(argv[0])));
}

// __log(x[, base]) and __log10(x): a logarithm of a number above 0, to a base above 0 and not 1.
void Logarithm(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return;
  double x = sqlite3_value_double(argv[0]);
  if (x <= 0) return InvalidFloatingPoint(context);
  if (argc < 2) return FloatResult(context, std::log(x));
  double base = sqlite3_value_double(argv[1]);
  if (base <= 0 || base == 1) return InvalidFloatingPoint(context);
  FloatResult(context, std::log(x) / std::log(base));
}

void Logarithm10(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return;
  double x = sqlite3_value_double(argv[0]);
  if (x <= 0) return InvalidFloatingPoint(context);
  FloatResult(context, std::log10(x));
}

void Power(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return;
  double value = std::pow(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]));
  int kind = sqlite3_value_int(argv[2]);
  if (std::isnan(value)) return InvalidFloatingPoint(context);
  if (kind == kPowerFloat) return FloatResult(context, value);
  if (kind == kPowerInt || kind == kPowerBigInt) {
    // An integer result is cut toward zero: POWER(2, -1) is 0.
    double whole = std::trunc(value);
    bool isInt = kind == kPowerInt;
    double limit = isInt ? 2147483648.0 : 9223372036854775808.0;
    if (!(whole >= -limit && whole < limit)) {
      char text[64];
      std::snprintf(text, sizeof text, "%.6f", value);
      RaiseFromFunction(context, 232, std::string("Arithmetic overflow error for type ") + (isInt ? "int" : "bigint") +
                                          ", value = " + text + ".");
      return;
    }
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(whole));
    return;
  }
  // A decimal of the first argument's scale (kind), rounded half away from zero.
  if (!std::isfinite(value)) return InvalidFloatingPoint(context);
  double factor = std::pow(10.0, kind);
  sqlite3_result_double(context, std::round(value * factor) / factor);
}

}  // namespace engine::sqlfn
