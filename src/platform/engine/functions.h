// SQL functions that the generated SQLite statements call to behave like SQL Server:
//   __plus(a, b)     `+`: concatenates two texts (or two binaries), else adds numbers; Null
//                    gives Null; text that is not a number raises 245.
//   __single(x)      aggregate of a scalar subquery: Null for no row, the value for one row,
//                    error 512 for more rows.
//   __dsum(x)        exact SUM: adds decimal values without binary rounding (up to 26 digits
//                    before and 12 after the point); integers only give an integer.
//   __minus, __mul   `-` and `*` as __plus adds: integers stay integers (8115 on overflow),
//                    other numbers are taken as the decimals they were written as.
//   __div, __mod     `/` and `%`: integer division truncates; a zero divisor raises 8134.
//   __dec(x, s[, p]) a number rounded half away from zero to s decimals (decimal, money);
//                    text that is not a number raises 8114, more than p digits 8115.
// and replaces the NOCASE collation by SQL Server's default comparison: ASCII letters without
// regard to case, trailing blanks ignored.
//   __to_int(x)      CAST to int: truncates numbers, reads binaries big-endian, gives 0 for
//                    an empty or blank text, raises 245 for other text that is no integer.
//   __to_int(x, w)   x converted to the integer type of width w (integer_conversion.h: bit 0,
//                    tinyint 1, smallint 2, int 4, bigint 8), with that type's range errors.
//   __ichain(ops, x1, ..., xn)  a chain of int/bigint +, - and * from the left, each step
//                    checked as __int / __bigint check it (one call in place of one per step).
//   __int(x)         the result of int arithmetic: an integer outside the int range raises
//                    8115; other values pass unchanged. __int(x, 2) checks the smallint range.
//   __to_binary(x,n) CAST to binary(n): integers as n big-endian bytes.
//   __dt(x)          a date and time in the stored form "YYYY-MM-DD[ HH:MM:SS]"; raises 241.
//   __getdate()      the current local date and time in the stored form.
//   __newid()        a new random GUID as text.
//   __like(x, p[,e]) SQL Server's LIKE with [abc], [a-z] and [^a] sets (used for patterns
//                    written with "["; others use SQLite's LIKE, which agrees on % and _).
//   __rv(n)          the 8-byte big-endian row version of counter value n.
//   __dateadd(p, n, d), __datediff(p, a, b), __datepart(p, d), __datename(p, d)
//                    DATEADD, DATEDIFF, DATEPART, DATENAME with the datepart p by its full
//                    name (DatepartName); 517 for a result beyond datetime, 535 for a
//                    difference beyond int, 241 for a text that is no date.
//   __isdate(x), __isnumeric(x)  1 when x converts to datetime / to some number type, else 0.
//   __str(x[, length[, decimals]])  STR: x rounded and right-justified, '*'s when it does not fit.
//   __sqrt, __square, __exp, __log(x[, base]), __log10  float results; 3623 when there is
//                    no finite result.
//   __power(x, y, k) POWER with the result type k: kPowerFloat, kPowerInt, kPowerBigInt, or
//                    the scale of a decimal (0 and up); 232 when an integer result overflows.
//   __char(n), __nchar(n), __ascii(x), __unicode(x), __reverse(x), __stuff(x, s, n, r),
//   __patindex(p, x)  CHAR, NCHAR, ASCII, UNICODE, REVERSE, STUFF, PATINDEX.
//   __db_name(), __suser_sname(), __host_name()  the catalog, the login (the process's
//                    account) and the machine's name.
#pragma once

#include <string>
#include <string_view>

struct sqlite3;

namespace engine {

// Registers the functions above on a connection.
void RegisterSqlFunctions(sqlite3* db);

// The stored form of a date given as text; false when the text is no date.
bool CanonicalDateText(const std::string& text, std::string& out);

// The full name of a datepart written as a name or an abbreviation ("yy", "Year": "year");
// empty when it names none.
std::string_view DatepartName(std::string_view written);

// The result types of __power other than a decimal's scale.
inline constexpr int kPowerFloat = -1;
inline constexpr int kPowerInt = -2;
inline constexpr int kPowerBigInt = -3;

}  // namespace engine
