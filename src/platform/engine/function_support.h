// The SQL functions that the engine registers on its SQLite connections (see functions.h for
// what each does), one file per concern:
//   functions_decimal.cpp     exact decimals read from text, raising errors from a function
//   functions_arithmetic.cpp  + - * / % and the int/bigint range checks
//   functions_aggregate.cpp   __single and the exact SUM
//   functions_convert.cpp     CAST to decimal, int and binary; row versions; new GUIDs
//   functions_date.cpp        CAST to datetime and GETDATE
//   functions_date_parts.cpp  DATEADD, DATEDIFF, DATEPART, DATENAME, ISDATE
//   functions_math.cpp        SQRT, SQUARE, EXP, LOG, LOG10, POWER
//   functions_text.cpp        the default collation, LIKE, PATINDEX and character functions
//   functions_system.cpp      DB_NAME, SUSER_SNAME, HOST_NAME
// functions.cpp registers them from one table. Every callback runs on the connection's
// thread and keeps no state outside SQLite's aggregate memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace engine::sqlfn {

__extension__ typedef __int128 Int128;

// Ends the function call with SQL Server error `native` (see EncodeFunctionError).
void RaiseFromFunction(sqlite3_context* context, int native, std::string_view message);
// The value as text ("" for Null).
std::string ValueText(sqlite3_value* value);
// Ends the call with a text result.
void TextResult(sqlite3_context* context, const std::string& text);

Int128 Pow10(int n);
std::string ScaledToText(Int128 value, int scale);
double ScaledToDouble(Int128 value, int scale);
// A value as value * 10^scale, rounded half away from zero. Text is read as decimal text
// (sign, digits, point; blanks around; no exponent, which SQL Server refuses in text converted
// to decimal); doubles by their shortest text, which is the decimal number that was stored.
// False when the text is no number or the value has more than 38 digits at the scale.
bool ValueToScaled(sqlite3_value* value, int scale, Int128& out);
// Text converted to money ("$1,234.50": a currency symbol and thousands commas) as value *
// 10^scale. False when it reads as no amount.
bool MoneyTextToScaled(std::string_view text, int scale, Int128& out);

// Scalar functions (argc, argv as SQLite passes them).
void Plus(sqlite3_context* context, int argc, sqlite3_value** argv);
void Minus(sqlite3_context* context, int argc, sqlite3_value** argv);
void Multiply(sqlite3_context* context, int argc, sqlite3_value** argv);
void Divide(sqlite3_context* context, int argc, sqlite3_value** argv);
void Modulo(sqlite3_context* context, int argc, sqlite3_value** argv);
void IntResult(sqlite3_context* context, int argc, sqlite3_value** argv);
void BigIntResult(sqlite3_context* context, int argc, sqlite3_value** argv);
// __ichain(ops, x1, ..., xn): x1 op x2 op ... x_n from the left, each step checked as __int
// (ops '+', '-', '*') or __bigint ('a', 's', 'm' for + - *) checks it; Null gives Null.
void IntegerChain(sqlite3_context* context, int argc, sqlite3_value** argv);
void Decimal(sqlite3_context* context, int argc, sqlite3_value** argv);
void ToInt(sqlite3_context* context, int argc, sqlite3_value** argv);
void ToFloat(sqlite3_context* context, int argc, sqlite3_value** argv);
void ToBinary(sqlite3_context* context, int argc, sqlite3_value** argv);
void RowVersion(sqlite3_context* context, int argc, sqlite3_value** argv);
void NewId(sqlite3_context* context, int argc, sqlite3_value** argv);
void DateTime(sqlite3_context* context, int argc, sqlite3_value** argv);
void GetDate(sqlite3_context* context, int argc, sqlite3_value** argv);
void Like(sqlite3_context* context, int argc, sqlite3_value** argv);
void DateAdd(sqlite3_context* context, int argc, sqlite3_value** argv);
void DateDiff(sqlite3_context* context, int argc, sqlite3_value** argv);
void DatePart(sqlite3_context* context, int argc, sqlite3_value** argv);
void DateName(sqlite3_context* context, int argc, sqlite3_value** argv);
void IsDate(sqlite3_context* context, int argc, sqlite3_value** argv);
void IsNumeric(sqlite3_context* context, int argc, sqlite3_value** argv);
void Str(sqlite3_context* context, int argc, sqlite3_value** argv);
void SquareRoot(sqlite3_context* context, int argc, sqlite3_value** argv);
void Square(sqlite3_context* context, int argc, sqlite3_value** argv);
void Exponential(sqlite3_context* context, int argc, sqlite3_value** argv);
void Logarithm(sqlite3_context* context, int argc, sqlite3_value** argv);
void Logarithm10(sqlite3_context* context, int argc, sqlite3_value** argv);
void Power(sqlite3_context* context, int argc, sqlite3_value** argv);
void Char(sqlite3_context* context, int argc, sqlite3_value** argv);
void NChar(sqlite3_context* context, int argc, sqlite3_value** argv);
void Ascii(sqlite3_context* context, int argc, sqlite3_value** argv);
void Unicode(sqlite3_context* context, int argc, sqlite3_value** argv);
void Reverse(sqlite3_context* context, int argc, sqlite3_value** argv);
void Stuff(sqlite3_context* context, int argc, sqlite3_value** argv);
void PatIndex(sqlite3_context* context, int argc, sqlite3_value** argv);
void DatabaseName(sqlite3_context* context, int argc, sqlite3_value** argv);
void LoginName(sqlite3_context* context, int argc, sqlite3_value** argv);
void HostName(sqlite3_context* context, int argc, sqlite3_value** argv);

// Aggregates: a step per row, a final call per group.
void SingleStep(sqlite3_context* context, int argc, sqlite3_value** argv);
void SingleFinal(sqlite3_context* context);
void SumStep(sqlite3_context* context, int argc, sqlite3_value** argv);
void SumFinal(sqlite3_context* context);

// The default collation's comparison (SQLite collation callback).
int CompareNoCase(void* unused, int n1, const void* p1, int n2, const void* p2);

}  // namespace engine::sqlfn
