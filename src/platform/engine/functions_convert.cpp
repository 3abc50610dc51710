// Conversions (CAST to decimal, int and binary; ISNUMERIC, STR), row versions and new GUIDs.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/automation/numeric_text.h"
#include "platform/engine/function_support.h"
#include "platform/engine/integer_conversion.h"

namespace engine::sqlfn {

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
  const bool money = argc > 3 && sqlite3_value_int(argv[3]) != 0;
  Int128 scaled;
  if (money && type == SQLITE_TEXT) {
    if (!MoneyTextToScaled(ValueText(argv[0]), scale, scaled)) {
      RaiseFromFunction(context, 235, "Cannot convert a char value to money. The char value has incorrect syntax.");
      return;
    }
  } else if (!ValueToScaled(argv[0], scale, scaled)) {
    RaiseFromFunction(context, 8114, "Error converting data type varchar to numeric.");
    return;
  }
  if (precision > 0 && precision <= 38 && (scaled >= Pow10(precision) || scaled <= -Pow10(precision))) {
    RaiseFromFunction(context, 8115, "Arithmetic overflow error converting numeric to data type numeric.");
    return;
  }
  sqlite3_result_double(context, ScaledToDouble(scaled, scale));
}

// __to_float(x): CAST to float or real. Text must read as a number, with an optional exponent
// ("1.5E2"), or be blank (0); anything else ("$12", "1,000", "x") fails with 8114 instead of reading a prefix.
void ToFloat(sqlite3_context* context, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(context); return;
    case SQLITE_INTEGER: case SQLITE_FLOAT: sqlite3_result_double(context, sqlite3_value_double(argv[0])); return;
    default: break;
  }
  std::string text = ValueText(argv[0]);
  if (text.find_first_not_of(" \t") == std::string::npos) {
    sqlite3_result_double(context, 0);  // blank text converts to 0, as it does to int
    return;
  }
  if (!automation::internal::ParseDecimalText(text, automation::internal::kSqlNumbers)) {
    RaiseFromFunction(context, 8114, "Error converting data type varchar to float.");
    return;
  }
  sqlite3_result_double(context, std::strtod(text.c_str(), nullptr));
}

namespace {

// __to_int(x, width): x as a value of the integer type of that width.
void ToIntegerType(sqlite3_context* context, sqlite3_value* value, IntegerWidth width) {
  IntegerConversion converted;
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      sqlite3_result_null(context);
      return;
    case SQLITE_INTEGER:
      converted = IntegerFromInteger(sqlite3_value_int64(value), width);
      break;
    case SQLITE_FLOAT:
      converted = IntegerFromReal(sqlite3_value_double(value), width);
      break;
    case SQLITE_BLOB:
      // Bytes read big-endian, as CAST reads them.
      ToInt(context, 1, &value);
      return;
    default:
      converted = IntegerFromText(ValueText(value), width);
  }
  if (converted.native != 0) {
    RaiseFromFunction(context, converted.native, converted.message);
    return;
  }
  sqlite3_result_int64(context, converted.value);
}

}  // namespace

void ToInt(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc > 1) {
    int width = sqlite3_value_int(argv[1]);
    ToIntegerType(context, argv[0], IsIntegerWidth(width) ? static_cast<IntegerWidth>(width) : IntegerWidth::BigInt);
    return;
  }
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

void RowVersion(sqlite3_context* context, int, sqlite3_value** argv) {
  uint64_t value = static_cast<uint64_t>(sqlite3_value_int64(argv[0]));
  unsigned char bytes[8];
  for (int i = 7; i >= 0; --i) {
    bytes[i] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
  sqlite3_result_blob(context, bytes, 8, SQLITE_TRANSIENT);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The currency symbols that money takes before its digits ($, pound, euro, yen), or 0 bytes.
size_t CurrencyLength(std::string_view text) {
  static constexpr std::string_view kSymbols[] = {"$", "\xC2\xA3", "\xE2\x82\xAC", "\xC2\xA5"};
  for (std::string_view symbol : kSymbols) {
    if (text.starts_with(symbol)) return symbol.size();
  }
  return 0;
}

// Whether a text converts to at least one number type: int and decimal digits with one point,
// money with a currency symbol and thousands commas, float with an exponent (e or d). Signs,
// symbols, points and commas alone are taken, as money takes them.
bool IsNumericText(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  size_t pos = 0;
  bool sign = false, currency = false;
  for (int i = 0; i < 2 && pos < text.size(); ++i) {
    if (!sign && (text[pos] == '+' || text[pos] == '-')) {
      sign = true;
      ++pos;
    } else if (size_t n = currency ? 0 : CurrencyLength(text.substr(pos)); n > 0) {
      currency = true;
      pos += n;
    }
  }
  size_t digits = 0;
  bool point = false, comma = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (IsDigit(c)) {
      ++digits;
    } else if (c == ',' && !point) {
      comma = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E' || text[pos] == 'd' || text[pos] == 'D')) {
    if (digits == 0 || currency || comma) return false;
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    if (pos == start) return false;
  }
  return pos == text.size();
}

}  // namespace

void IsNumeric(sqlite3_context* context, int, sqlite3_value** argv) {
  int type = sqlite3_value_type(argv[0]);
  bool numeric = type == SQLITE_INTEGER || type == SQLITE_FLOAT ||
                 (type != SQLITE_NULL && IsNumericText(ValueText(argv[0])));
  sqlite3_result_int(context, numeric ? 1 : 0);
}

void Str(sqlite3_context* context, int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return;
  }
  double value = sqlite3_value_double(argv[0]);
  int64_t length = argc > 1 ? sqlite3_value_int64(argv[1]) : 10;
  int64_t decimals = argc > 2 ? std::min<int64_t>(sqlite3_value_int64(argv[2]), 16) : 0;
  if (length < 1 || length > 8000 || decimals < 0) return;
  auto format = [value](int64_t places) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(places), value);
    return std::string(buffer);
  };
  std::string text = format(decimals);
  auto size = static_cast<int64_t>(text.size());
  if (size > length && decimals > 0) {
    // Decimals give way first: as many as fit after the whole part and the point.
    int64_t whole = static_cast<int64_t>(format(0).size());
    text = format(std::max<int64_t>(0, std::min(decimals, length - whole - 1)));
    size = static_cast<int64_t>(text.size());
  }
  if (size > length) text.assign(static_cast<size_t>(length), '*');
  else text.insert(0, static_cast<size_t>(length - size), ' ');
  TextResult(context, text);
}

}  // namespace engine::sqlfn
