// The range of texts a LIKE pattern can match, for index seeks on a LIKE whose pattern is
// known only at run time (`x LIKE y + '.%'`). Internal to the engine.
//
//   __like_lo(p)  the pattern's literal prefix, up to its first '%', '_' or '[';
//   __like_hi(p)  a text above every text that begins with that prefix, letters of either case.
//
// Under the NOCASE collation every text that matches p (SQL Server's LIKE or SQLite's) lies in
// [__like_lo(p), __like_hi(p)), trailing blanks included; both are Null for a Null pattern.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace engine {

// The pattern's literal prefix and the text just above all texts that begin with it (without
// regard to case); `hi` is "\xFF", above every UTF-8 text, when there is no tighter bound.
std::string LikeRangeLow(std::string_view pattern);
std::string LikeRangeHigh(std::string_view pattern);

// Registers __like_lo and __like_hi on `db`.
void RegisterLikeRangeFunctions(sqlite3* db);

}  // namespace engine
