#include "platform/engine/like_range.h"

namespace engine {

std::string LikeRangeLow(std::string_view pattern) {
  size_t end = pattern.find_first_of("%_[");
  return std::string(pattern.substr(0, end == std::string_view::npos ? pattern.size() : end));
}

std::string LikeRangeHigh(std::string_view pattern) {
  std::string high = LikeRangeLow(pattern);
  for (char& c : high) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The last byte that can grow grows by one; the collation folds an upper-case letter made so
  // to a still greater lower-case one. A blank made so would be ignored as a trailing blank,
  // so it becomes '!'.
  while (!high.empty() && static_cast<unsigned char>(high.back()) == 0xFF) high.pop_back();
  if (high.empty()) return "\xFF";
  auto last = static_cast<unsigned char>(high.back());
  ++last;
  if (last == ' ') ++last;
  high.back() = static_cast<char>(last);
  return high;
}

namespace {

template <std::string (*Bound)(std::string_view)>
void LikeBound(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  std::string bound = Bound(std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(argv[0]))));
  sqlite3_result_text(context, bound.data(), static_cast<int>(bound.size()), SQLITE_TRANSIENT);
}

}  // namespace

void RegisterLikeRangeFunctions(sqlite3* db) {
  const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "__like_lo", 1, det, nullptr, LikeBound<LikeRangeLow>, nullptr, nullptr);
  sqlite3_create_function(db, "__like_hi", 1, det, nullptr, LikeBound<LikeRangeHigh>, nullptr, nullptr);
}

}  // namespace engine
