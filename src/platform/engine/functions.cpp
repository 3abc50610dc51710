#include "platform/engine/functions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include <sqlite3.h>

#include "platform/automation/date.h"
#include "platform/engine/errors.h"

namespace engine {

namespace {

__extension__ typedef __int128 Int128;

constexpr int kSumScale = 12;

void RaiseFromFunction(sqlite3_context* context, int native, std::string_view message) {
  std::string encoded = EncodeFunctionError(native, message);
  sqlite3_result_error(context, encoded.c_str(), static_cast<int>(encoded.size()));
}

Int128 Pow10(int n) {
  Int128 value = 1;
  for (int i = 0; i < n; ++i) value *= 10;
  return value;
}

// Parses a decimal number ("-12.5", "1e3", " 7 ") into value * 10^scale, rounding half away
// from zero. False when the text is no number or too large.
bool ParseScaled(std::string_view text, int scale, Int128& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  bool negative = false;
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  Int128 mantissa = 0;
  int exponent = 0;
  int digits = 0;
  bool anyDigit = false;
  bool dropped = false;
  int firstDropped = -1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    anyDigit = true;
    if (digits < 36) {
      mantissa = mantissa * 10 + (text[i] - '0');
      if (mantissa != 0) ++digits;
    } else {
      ++exponent;
    }
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      anyDigit = true;
      if (digits < 36) {
        mantissa = mantissa * 10 + (text[i] - '0');
        if (mantissa != 0) ++digits;
        --exponent;
      } else if (!dropped) {
        dropped = true;
        firstDropped = text[i] - '0';
      }
    }
  }
  if (!anyDigit) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    int e = 0;
    auto r = std::from_chars(text.data() + i, text.data() + text.size(), e);
    if (r.ec != std::errc() && !(text[i] == '+')) return false;
    if (text[i] == '+') r = std::from_chars(text.data() + i + 1, text.data() + text.size(), e);
    if (r.ec != std::errc()) return false;
    i = static_cast<size_t>(r.ptr - text.data());
    exponent += e;
  }
  if (i != text.size()) return false;
  (void)firstDropped;
  int shift = exponent + scale;
  if (shift >= 0) {
    if (shift > 38 - digits) return false;
    mantissa *= Pow10(shift);
  } else {
    if (-shift > 38) {
      mantissa = 0;
    } else {
      Int128 divisor = Pow10(-shift);
      Int128 quotient = mantissa / divisor;
      Int128 remainder = mantissa % divisor;
      if (remainder * 2 >= divisor) ++quotient;
      mantissa = quotient;
    }
  }
  out = negative ? -mantissa : mantissa;
  return true;
}

std::string ScaledToText(Int128 value, int scale) {
  bool negative = value < 0;
  if (negative) value = -value;
  char buffer[64];
  int n = 0;
  do {
    buffer[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  while (n <= scale) buffer[n++] = '0';
  std::string text;
  if (negative) text.push_back('-');
  for (int i = n - 1; i >= 0; --i) {
    text.push_back(buffer[i]);
    if (i == scale && scale > 0) text.push_back('.');
  }
  return text;
}

double ScaledToDouble(Int128 value, int scale) {
  return std::strtod(ScaledToText(value, scale).c_str(), nullptr);
}

// A value as value * 10^scale. Doubles are taken by their shortest text, which is the decimal
// number that was stored.
bool ValueToScaled(sqlite3_value* value, int scale, Int128& out) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      out = static_cast<Int128>(sqlite3_value_int64(value)) * Pow10(scale);
      return true;
    case SQLITE_FLOAT: {
      char buffer[64];
      auto r = std::to_chars(buffer, buffer + sizeof buffer, sqlite3_value_double(value));
      return ParseScaled(std::string_view(buffer, static_cast<size_t>(r.ptr - buffer)), scale, out);
    }
    default: {
      const unsigned char* text = sqlite3_value_text(value);
      return text && ParseScaled(reinterpret_cast<const char*>(text), scale, out);
    }
  }
}

std::string ValueText(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  return text ? reinterpret_cast<const char*>(text) : "";
}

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

void Divide(sqlite3_context* context, int, sqlite3_value** argv) { DivideOrModulo(context, argv, false); }
void Modulo(sqlite3_context* context, int, sqlite3_value** argv) { DivideOrModulo(context, argv, true); }

// Text comparison of the default collation: ASCII letters without regard to case, trailing
// blanks ignored.
int CompareNoCase(void*, int n1, const void* p1, int n2, const void* p2) {
  const auto* a = static_cast<const unsigned char*>(p1);
  const auto* b = static_cast<const unsigned char*>(p2);
  while (n1 > 0 && a[n1 - 1] == ' ') --n1;
  while (n2 > 0 && b[n2 - 1] == ' ') --n2;
  int n = n1 < n2 ? n1 : n2;
  for (int i = 0; i < n; ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  return n1 - n2;
}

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

struct SingleState {
  int64_t count;
  sqlite3_value* value;
};

void SingleStep(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* state = static_cast<SingleState*>(sqlite3_aggregate_context(context, sizeof(SingleState)));
  if (!state) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (++state->count > 1) {
    RaiseFromFunction(context, 512,
                      "Subquery returned more than 1 value. This is not permitted when the subquery "
                      "follows =, !=, <, <= , >, >= or when the subquery is used as an expression.");
    return;
  }
  state->value = sqlite3_value_dup(argv[0]);
}

void SingleFinal(sqlite3_context* context) {
  auto* state = static_cast<SingleState*>(sqlite3_aggregate_context(context, 0));
  if (!state || !state->value) {
    sqlite3_result_null(context);
    return;
  }
  sqlite3_result_value(context, state->value);
  sqlite3_value_free(state->value);
  state->value = nullptr;
}

// Lives in SQLite's aggregate memory, which is only 8-byte aligned: the 128-bit total is
// kept as bytes and copied in and out.
struct SumState {
  unsigned char total[sizeof(Int128)];
  bool any;
  bool fractional;
  bool failed;

  Int128 Total() const {
    Int128 value;
    std::memcpy(&value, total, sizeof value);
    return value;
  }
  void SetTotal(Int128 value) { std::memcpy(total, &value, sizeof value); }
};

void SumStep(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* state = static_cast<SumState*>(sqlite3_aggregate_context(context, sizeof(SumState)));
  if (!state) {
    sqlite3_result_error_nomem(context);
    return;
  }
  int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL || state->failed) return;
  Int128 scaled;
  if (!ValueToScaled(argv[0], kSumScale, scaled)) {
    state->failed = true;
    RaiseFromFunction(context, 8117, "Operand data type varchar is invalid for sum operator.");
    return;
  }
  if (type != SQLITE_INTEGER) state->fractional = true;
  state->SetTotal(state->Total() + scaled);
  state->any = true;
}

void SumFinal(sqlite3_context* context) {
  auto* state = static_cast<SumState*>(sqlite3_aggregate_context(context, 0));
  if (!state || !state->any) {
    sqlite3_result_null(context);
    return;
  }
  if (!state->fractional) {
    Int128 whole = state->Total() / Pow10(kSumScale);
    if (whole > std::numeric_limits<int64_t>::max() || whole < std::numeric_limits<int64_t>::min()) {
      RaiseFromFunction(context, 8115, "Arithmetic overflow error converting expression to data type bigint.");
      return;
    }
    sqlite3_result_int64(context, static_cast<int64_t>(whole));
    return;
  }
  sqlite3_result_double(context, ScaledToDouble(state->Total(), kSumScale));
}

void Decimal(sqlite3_context* context, int argc, sqlite3_value** argv) {
  int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  if (type == SQLITE_INTEGER && argc < 3) {
    sqlite3_result_value(context, argv[0]);
    return;
  }
  int scale = sqlite3_value_int(argv[1]);
  if (scale < 0) scale = 0;
  if (scale > 20) scale = 20;
  int precision = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
  Int128 scaled;
  if (!ValueToScaled(argv[0], scale, scaled)) {
    RaiseFromFunction(context, 8114, "Error converting data type varchar to numeric.");
    return;
  }
  if (precision > 0 && precision <= 38 && (scaled >= Pow10(precision) || scaled <= -Pow10(precision))) {
    RaiseFromFunction(context, 8115, "Arithmetic overflow error converting numeric to data type numeric.");
    return;
  }
  sqlite3_result_double(context, ScaledToDouble(scaled, scale));
}

void ToInt(sqlite3_context* context, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      sqlite3_result_null(context);
      return;
    case SQLITE_INTEGER:
      sqlite3_result_value(context, argv[0]);
      return;
    case SQLITE_FLOAT: {
      double d = sqlite3_value_double(argv[0]);
      if (d >= 9.2e18 || d <= -9.2e18) {
        RaiseFromFunction(context, 8115, "Arithmetic overflow error converting expression to data type int.");
        return;
      }
      sqlite3_result_int64(context, static_cast<int64_t>(d));
      return;
    }
    case SQLITE_BLOB: {
      // Binary to integer reads the bytes big-endian, as row versions are read.
      int size = sqlite3_value_bytes(argv[0]);
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(argv[0]));
      if (size > 8) {
        RaiseFromFunction(context, 8115, "Arithmetic overflow error converting expression to data type bigint.");
        return;
      }
      uint64_t value = 0;
      for (int i = 0; i < size; ++i) value = (value << 8) | bytes[i];
      sqlite3_result_int64(context, static_cast<int64_t>(value));
      return;
    }
    default: {
      std::string text = ValueText(argv[0]);
      std::string_view view(text);
      while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
      while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
      // An empty text, or one of blanks only, converts to 0, as SQL Server converts it.
      if (view.empty()) {
        sqlite3_result_int64(context, 0);
        return;
      }
      if (view.front() == '+') view.remove_prefix(1);
      int64_t value = 0;
      auto r = std::from_chars(view.data(), view.data() + view.size(), value);
      if (view.empty() || r.ec != std::errc() || r.ptr != view.data() + view.size()) {
        RaiseFromFunction(context, 245, "Conversion failed when converting the varchar value '" + text +
                                            "' to data type int.");
        return;
      }
      sqlite3_result_int64(context, value);
    }
  }
}

// The result of int arithmetic: an integer outside the int range raises 8115, as the int
// result type of SQL Server cannot hold it.
void IntResult(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
    int64_t value = sqlite3_value_int64(argv[0]);
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()) {
      RaiseFromFunction(context, 8115, "Arithmetic overflow error converting expression to data type int.");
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

void DateTime(sqlite3_context* context, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      sqlite3_result_null(context);
      return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
      // SQL Server counts days from 1900-01-01.
      std::string text = automation::Date(sqlite3_value_double(argv[0]) + 2).ToString();
      sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    default: {
      std::string out;
      if (!CanonicalDateText(ValueText(argv[0]), out)) {
        RaiseFromFunction(context, 241, "Conversion failed when converting date and/or time from character string.");
        return;
      }
      sqlite3_result_text(context, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
    }
  }
}

void GetDate(sqlite3_context* context, int, sqlite3_value**) {
  std::string text = automation::Date::Now().ToString();
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void NewId(sqlite3_context* context, int, sqlite3_value**) {
  unsigned char bytes[16];
  sqlite3_randomness(sizeof bytes, bytes);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(hex[bytes[i] >> 4]);
    text.push_back(hex[bytes[i] & 15]);
  }
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// CAST(x AS binary(n)): integers become n big-endian bytes; texts and blobs keep their bytes.
void ToBinary(sqlite3_context* context, int, sqlite3_value** argv) {
  int length = sqlite3_value_int(argv[1]);
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      sqlite3_result_null(context);
      return;
    case SQLITE_INTEGER: {
      if (length <= 0 || length > 8) length = 8;
      uint64_t value = static_cast<uint64_t>(sqlite3_value_int64(argv[0]));
      unsigned char bytes[8];
      for (int i = length - 1; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
      }
      sqlite3_result_blob(context, bytes, length, SQLITE_TRANSIENT);
      return;
    }
    default: {
      int size = sqlite3_value_bytes(argv[0]);
      const void* data = sqlite3_value_type(argv[0]) == SQLITE_BLOB ? sqlite3_value_blob(argv[0])
                                                                   : static_cast<const void*>(sqlite3_value_text(argv[0]));
      if (length > 0 && size > length) size = length;
      sqlite3_result_blob(context, data, size, SQLITE_TRANSIENT);
    }
  }
}

// One UTF-8 character from `p`; advances it.
uint32_t NextChar(const unsigned char*& p, const unsigned char* end) {
  uint32_t c = *p++;
  if (c >= 0xC0) {
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    c &= (0x3F >> extra);
    while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80) c = (c << 6) | (*p++ & 0x3F);
  }
  return c;
}

uint32_t FoldCase(uint32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// SQL Server's LIKE: % any run, _ one character, [abc] [a-z] [^a] sets; ASCII letters
// without regard to case.
bool LikeMatch(const unsigned char* s, const unsigned char* se, const unsigned char* p, const unsigned char* pe,
               uint32_t escape) {
  while (p < pe) {
    const unsigned char* save = p;
    uint32_t pc = NextChar(p, pe);
    if (escape && pc == escape && p < pe) {
      uint32_t literal = NextChar(p, pe);
      if (s >= se || FoldCase(NextChar(s, se)) != FoldCase(literal)) return false;
      continue;
    }
    if (pc == '%') {
      while (p < pe && *p == '%') ++p;
      if (p == pe) return true;
      for (const unsigned char* t = s; t <= se;) {
        if (LikeMatch(t, se, p, pe, escape)) return true;
        if (t == se) break;
        NextChar(t, se);
      }
      return false;
    }
    if (s >= se) return false;
    uint32_t sc = FoldCase(NextChar(s, se));
    if (pc == '_') continue;
    if (pc == '[') {
      const unsigned char* q = p;
      bool negate = q < pe && *q == '^';
      if (negate) ++q;
      bool matched = false, closed = false;
      bool first = true;
      while (q < pe) {
        if (*q == ']' && !first) {
          ++q;
          closed = true;
          break;
        }
        first = false;
        uint32_t low = FoldCase(NextChar(q, pe));
        uint32_t high = low;
        if (q + 1 < pe && *q == '-' && q[1] != ']') {
          ++q;
          high = FoldCase(NextChar(q, pe));
        }
        if (sc >= low && sc <= high) matched = true;
      }
      if (closed) {
        if (matched == negate) return false;
        p = q;
        continue;
      }
      p = save + 1;  // an unclosed [ is an ordinary character
      if (sc != '[') return false;
      continue;
    }
    if (FoldCase(pc) != sc) return false;
  }
  return s == se;
}

void Like(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
      sqlite3_result_null(context);
      return;
    }
  }
  const auto* s = sqlite3_value_text(argv[0]);
  const auto* p = sqlite3_value_text(argv[1]);
  int sn = sqlite3_value_bytes(argv[0]);
  int pn = sqlite3_value_bytes(argv[1]);
  uint32_t escape = 0;
  if (argc > 2) {
    const auto* e = sqlite3_value_text(argv[2]);
    if (e && *e) escape = NextChar(e, e + sqlite3_value_bytes(argv[2]));
  }
  sqlite3_result_int(context, LikeMatch(s, s + sn, p, p + pn, escape) ? 1 : 0);
}

void RowVersion(sqlite3_context* context, int, sqlite3_value** argv) {
  uint64_t value = static_cast<uint64_t>(sqlite3_value_int64(argv[0]));
  unsigned char bytes[8];
  for (int i = 7; i >= 0; --i) {
    bytes[i] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
  sqlite3_result_blob(context, bytes, 8, SQLITE_TRANSIENT);
}

}  // namespace

bool CanonicalDateText(const std::string& text, std::string& out) {
  // SQL Server reads "YYYYMMDD", "YYYY-M-D", "YYYY/M/D", "YYYY.M.D", each optionally followed
  // by a blank or "T" and "H:MM[:SS[.fff]]".
  std::string_view view(text);
  while (!view.empty() && view.front() == ' ') view.remove_prefix(1);
  while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
  size_t pos = 0;
  auto number = [&](size_t maxDigits, int& value) {
    size_t start = pos;
    value = 0;
    while (pos < view.size() && pos - start < maxDigits && view[pos] >= '0' && view[pos] <= '9') {
      value = value * 10 + (view[pos++] - '0');
    }
    return pos > start;
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (view.size() >= 8 && view.substr(0, 8).find_first_not_of("0123456789") == std::string_view::npos) {
    number(4, year);
    number(2, month);
    number(2, day);
  } else {
    if (!number(4, year) || pos != 4 || pos >= view.size()) return false;
    char separator = view[pos];
    if (separator != '-' && separator != '/' && separator != '.') return false;
    ++pos;
    if (!number(2, month) || pos >= view.size() || view[pos] != separator) return false;
    ++pos;
    if (!number(2, day)) return false;
  }
  if (pos < view.size()) {
    if (view[pos] != ' ' && view[pos] != 'T') return false;
    while (pos < view.size() && (view[pos] == ' ' || view[pos] == 'T')) ++pos;
    if (!number(2, hour) || pos >= view.size() || view[pos] != ':') return false;
    ++pos;
    if (!number(2, minute)) return false;
    if (pos < view.size() && view[pos] == ':') {
      ++pos;
      if (!number(2, second)) return false;
      if (pos < view.size() && view[pos] == '.') {
        ++pos;
        int fraction;
        if (!number(9, fraction)) return false;
      }
    }
    if (pos != view.size()) return false;
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (year < 1753 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
      (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59) {
    return false;
  }
  try {
    out = automation::Date::FromParts(year, month, day, hour, minute, second).ToString();
    return true;
  } catch (...) {
    return false;
  }
}

void RegisterSqlFunctions(sqlite3* db) {
  const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "__plus", 2, det, nullptr, Plus, nullptr, nullptr);
  sqlite3_create_function(db, "__single", 1, SQLITE_UTF8, nullptr, nullptr, SingleStep, SingleFinal);
  sqlite3_create_function(db, "__dsum", 1, SQLITE_UTF8, nullptr, nullptr, SumStep, SumFinal);
  sqlite3_create_function(db, "__dec", 2, det, nullptr, Decimal, nullptr, nullptr);
  sqlite3_create_function(db, "__dec", 3, det, nullptr, Decimal, nullptr, nullptr);
  sqlite3_create_function(db, "__minus", 2, det, nullptr, Minus, nullptr, nullptr);
  sqlite3_create_function(db, "__mul", 2, det, nullptr, Multiply, nullptr, nullptr);
  sqlite3_create_function(db, "__div", 2, det, nullptr, Divide, nullptr, nullptr);
  sqlite3_create_function(db, "__mod", 2, det, nullptr, Modulo, nullptr, nullptr);
  sqlite3_create_collation(db, "NOCASE", SQLITE_UTF8, nullptr, CompareNoCase);
  sqlite3_create_function(db, "__to_int", 1, det, nullptr, ToInt, nullptr, nullptr);
  sqlite3_create_function(db, "__int", 1, det, nullptr, IntResult, nullptr, nullptr);
  sqlite3_create_function(db, "__bigint", 1, det, nullptr, BigIntResult, nullptr, nullptr);
  sqlite3_create_function(db, "__dt", 1, det, nullptr, DateTime, nullptr, nullptr);
  sqlite3_create_function(db, "__getdate", 0, SQLITE_UTF8, nullptr, GetDate, nullptr, nullptr);
  sqlite3_create_function(db, "__to_binary", 2, det, nullptr, ToBinary, nullptr, nullptr);
  sqlite3_create_function(db, "__like", 2, det, nullptr, Like, nullptr, nullptr);
  sqlite3_create_function(db, "__like", 3, det, nullptr, Like, nullptr, nullptr);
  sqlite3_create_function(db, "__newid", 0, SQLITE_UTF8, nullptr, NewId, nullptr, nullptr);
  sqlite3_create_function(db, "__rv", 1, det, nullptr, RowVersion, nullptr, nullptr);
}

}  // namespace engine
