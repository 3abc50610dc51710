// Converting a value to an integer type (bit, tinyint, smallint, int, bigint) as SQL Server
// converts a value it writes to a column, binds to a parameter or assigns to a variable:
//   - an integer keeps its value inside the type's range; beyond it, a value that fits an int
//     raises 220 for tinyint and smallint ("... for data type tinyint, value = 256."), others
//     raise 8115;
//   - a real number (float, or a decimal as stored) is truncated toward zero first;
//   - a text is read as an integer with blanks around it and a leading sign; an empty text is
//     0; a text that is no integer raises 245, one beyond the range 244 (tinyint, smallint:
//     "INT1"/"INT2"), 248 (int) or 8115 (bigint);
//   - bit takes any number other than 0 as 1, and the texts 'TRUE' and 'FALSE'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The integer types by their width in bytes; bit is 0.
enum class IntegerWidth : int { Bit = 0, TinyInt = 1, SmallInt = 2, Int = 4, BigInt = 8 };

// The outcome of a conversion: the value, or the SQL Server error (native != 0).
struct IntegerConversion {
  int64_t value = 0;
  int native = 0;
  std::string message;
};

// Whether `width` is one of IntegerWidth's values.
bool IsIntegerWidth(int width);
const char* IntegerTypeName(IntegerWidth width);

IntegerConversion IntegerFromInteger(int64_t value, IntegerWidth width);
IntegerConversion IntegerFromReal(double value, IntegerWidth width);
IntegerConversion IntegerFromText(std::string_view text, IntegerWidth width);

}  // namespace engine
