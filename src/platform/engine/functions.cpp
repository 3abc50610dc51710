#include "platform/engine/functions.h"

#include <sqlite3.h>

#include "platform/engine/function_support.h"

namespace engine {

namespace {

using Scalar = void (*)(sqlite3_context*, int, sqlite3_value**);
using Final = void (*)(sqlite3_context*);

// One registration: a scalar function (`scalar`), or an aggregate (`step` and `final`).
struct Registration {
  const char* name;
  int argc;
  bool deterministic;
  Scalar scalar;
  Scalar step;
  Final final;
};

constexpr Registration kRegistrations[] = {
    {"__plus", 2, true, sqlfn::Plus, nullptr, nullptr},
    {"__single", 1, false, nullptr, sqlfn::SingleStep, sqlfn::SingleFinal},
    {"__dsum", 1, false, nullptr, sqlfn::SumStep, sqlfn::SumFinal},
    {"__dec", 2, true, sqlfn::Decimal, nullptr, nullptr},
    {"__dec", 3, true, sqlfn::Decimal, nullptr, nullptr},
    {"__dec", 4, true, sqlfn::Decimal, nullptr, nullptr},
    {"__minus", 2, true, sqlfn::Minus, nullptr, nullptr},
    {"__mul", 2, true, sqlfn::Multiply, nullptr, nullptr},
    {"__div", 2, true, sqlfn::Divide, nullptr, nullptr},
    {"__mod", 2, true, sqlfn::Modulo, nullptr, nullptr},
    {"__to_int", 1, true, sqlfn::ToInt, nullptr, nullptr},
    {"__to_int", 2, true, sqlfn::ToInt, nullptr, nullptr},
    {"__to_float", 1, true, sqlfn::ToFloat, nullptr, nullptr},
    {"__int", 1, true, sqlfn::IntResult, nullptr, nullptr},
    {"__int", 2, true, sqlfn::IntResult, nullptr, nullptr},
    {"__bigint", 1, true, sqlfn::BigIntResult, nullptr, nullptr},
    {"__ichain", -1, true, sqlfn::IntegerChain, nullptr, nullptr},
    {"__dt", 1, true, sqlfn::DateTime, nullptr, nullptr},
    {"__getdate", 0, false, sqlfn::GetDate, nullptr, nullptr},
    {"__to_binary", 2, true, sqlfn::ToBinary, nullptr, nullptr},
    {"__like", 2, true, sqlfn::Like, nullptr, nullptr},
    {"__like", 3, true, sqlfn::Like, nullptr, nullptr},
    {"__newid", 0, false, sqlfn::NewId, nullptr, nullptr},
    {"__rv", 1, true, sqlfn::RowVersion, nullptr, nullptr},
    {"__dateadd", 3, true, sqlfn::DateAdd, nullptr, nullptr},
    {"__datediff", 3, true, sqlfn::DateDiff, nullptr, nullptr},
    {"__datepart", 2, true, sqlfn::DatePart, nullptr, nullptr},
    {"__datename", 2, true, sqlfn::DateName, nullptr, nullptr},
    {"__isdate", 1, true, sqlfn::IsDate, nullptr, nullptr},
    {"__isnumeric", 1, true, sqlfn::IsNumeric, nullptr, nullptr},
    {"__str", -1, true, sqlfn::Str, nullptr, nullptr},
    {"__sqrt", 1, true, sqlfn::SquareRoot, nullptr, nullptr},
    {"__square", 1, true, sqlfn::Square, nullptr, nullptr},
    {"__exp", 1, true, sqlfn::Exponential, nullptr, nullptr},
    {"__log", -1, true, sqlfn::Logarithm, nullptr, nullptr},
    {"__log10", 1, true, sqlfn::Logarithm10, nullptr, nullptr},
    {"__power", 3, true, sqlfn::Power, nullptr, nullptr},
    {"__char", 1, true, sqlfn::Char, nullptr, nullptr},
    {"__nchar", 1, true, sqlfn::NChar, nullptr, nullptr},
    {"__ascii", 1, true, sqlfn::Ascii, nullptr, nullptr},
    {"__unicode", 1, true, sqlfn::Unicode, nullptr, nullptr},
    {"__reverse", 1, true, sqlfn::Reverse, nullptr, nullptr},
    {"__stuff", 4, true, sqlfn::Stuff, nullptr, nullptr},
    {"__patindex", 2, true, sqlfn::PatIndex, nullptr, nullptr},
    {"__db_name", 0, false, sqlfn::DatabaseName, nullptr, nullptr},
    {"__suser_sname", 0, false, sqlfn::LoginName, nullptr, nullptr},
    {"__host_name", 0, false, sqlfn::HostName, nullptr, nullptr},
};

}  // namespace

void RegisterSqlFunctions(sqlite3* db) {
  for (const Registration& r : kRegistrations) {
    int flags = SQLITE_UTF8 | (r.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function(db, r.name, r.argc, flags, nullptr, r.scalar, r.step, r.final);
  }
  sqlite3_create_collation(db, "NOCASE", SQLITE_UTF8, nullptr, sqlfn::CompareNoCase);
}

}  // namespace engine
