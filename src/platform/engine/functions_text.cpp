// Text: the default collation's comparison and SQL Server's LIKE.
#include <cstdint>

#include "platform/engine/function_support.h"

namespace engine::sqlfn {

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

namespace {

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

}  // namespace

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

}  // namespace engine::sqlfn
