// Text: the default collation's comparison, SQL Server's LIKE and PATINDEX, and the functions
// that work on the characters of a text (CHAR, NCHAR, ASCII, UNICODE, REVERSE, STUFF). Texts
// are UTF-8; positions and lengths count characters.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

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

namespace {

// Appends code point c as UTF-8.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The characters of a text (code points).
std::vector<uint32_t> Characters(sqlite3_value* value) {
  const auto* s = sqlite3_value_text(value);
  const auto* end = s + sqlite3_value_bytes(value);
  std::vector<uint32_t> characters;
  while (s && s < end) characters.push_back(NextChar(s, end));
  return characters;
}

std::string FromCharacters(const std::vector<uint32_t>& characters, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to && i < characters.size(); ++i) AppendUtf8(text, characters[i]);
  return text;
}

// CHAR(n) and NCHAR(n): the character of code n, Null outside 0..last.
void CharacterOf(sqlite3_context* context, sqlite3_value* value, int64_t last) {
  if (sqlite3_value_type(value) == SQLITE_NULL) return;
  int64_t code = sqlite3_value_int64(value);
  if (code < 0 || code > last) return;
  std::string text;
  AppendUtf8(text, static_cast<uint32_t>(code));
  TextResult(context, text);
}

// ASCII(x) and UNICODE(x): the code of the first character, Null for an empty text. In
// varchar (singleByte) a character outside the single-byte range is '?'.
void CodeOfFirst(sqlite3_context* context, sqlite3_value* value, bool singleByte) {
  if (sqlite3_value_type(value) == SQLITE_NULL) return;
  std::vector<uint32_t> characters = Characters(value);
  if (characters.empty()) return;
  sqlite3_result_int64(context, singleByte && characters[0] > 255 ? '?' : characters[0]);
}

}  // namespace

void TextResult(sqlite3_context* context, const std::string& text) {
  sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Char(sqlite3_context* context, int, sqlite3_value** argv) { CharacterOf(context, argv[0], 255); }

void NChar(sqlite3_context* context, int, sqlite3_value** argv) { CharacterOf(context, argv[0], 0xFFFF); }

void Ascii(sqlite3_context* context, int, sqlite3_value** argv) { CodeOfFirst(context, argv[0], true); }

void Unicode(sqlite3_context* context, int, sqlite3_value** argv) { CodeOfFirst(context, argv[0], false); }

void Reverse(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  std::vector<uint32_t> characters = Characters(argv[0]);
  std::reverse(characters.begin(), characters.end());
  TextResult(context, FromCharacters(characters, 0, characters.size()));
}

void Stuff(sqlite3_context* context, int, sqlite3_value** argv) {
  for (int i = 0; i < 3; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return;
  }
  std::vector<uint32_t> characters = Characters(argv[0]);
  int64_t start = sqlite3_value_int64(argv[1]), length = sqlite3_value_int64(argv[2]);
  auto size = static_cast<int64_t>(characters.size());
  if (start < 1 || start > size || length < 0) return;
  auto from = static_cast<size_t>(start - 1);
  auto to = static_cast<size_t>(std::min(size, start - 1 + length));
  std::string text = FromCharacters(characters, 0, from);
  if (sqlite3_value_type(argv[3]) != SQLITE_NULL) text += ValueText(argv[3]);
  text += FromCharacters(characters, to, characters.size());
  TextResult(context, text);
}

void PatIndex(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
  const auto* p = sqlite3_value_text(argv[0]);
  const auto* pe = p + sqlite3_value_bytes(argv[0]);
  const auto* s = sqlite3_value_text(argv[1]);
  const auto* se = s + sqlite3_value_bytes(argv[1]);
  // A pattern that does not begin with % matches at the start or not at all; one that does is
  // tried from each position in turn without that %.
  bool anywhere = p < pe && *p == '%';
  if (anywhere) ++p;
  int64_t position = 1;
  for (const unsigned char* t = s; t <= se; ++position) {
    if (LikeMatch(t, se, p, pe, 0)) {
      sqlite3_result_int64(context, position);
      return;
    }
    if (!anywhere || t == se) break;
    NextChar(t, se);
  }
  sqlite3_result_int64(context, 0);
}

}  // namespace engine::sqlfn
