/*
 * UTF-8 and ASCII-case helpers. A character position is found by stepping over a lead byte and
 * then any continuation bytes (10xxxxxx), so a malformed or stray byte counts as one character.
 * Case folding touches only A–Z and a–z and leaves every other byte as it is. Searching, comparing
 * and trimming work on bytes, and trimming removes spaces only.
 */
#include "platform/automation/text.h"

namespace automation {
namespace {

// True for bytes 0x80–0xBF, the trailing bytes of a multibyte UTF-8 sequence.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

char FoldUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char FoldLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Byte offset of the 0-based character `index` (text.size() when past the end).
size_t ByteOffset(std::string_view text, size_t index) {
  size_t pos = 0;
  // Each step passes one lead byte and its continuation bytes: in "aé" (bytes 61 C3 A9), index 1
  // lands at offset 1 and index 2 at offset 3.
  for (size_t n = 0; n < index && pos < text.size(); ++n) {
    ++pos;
    while (pos < text.size() && IsContinuation(static_cast<unsigned char>(text[pos]))) ++pos;
  }
  return pos;
}

}  // namespace

size_t CharLength(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size();) {
    ++pos;
    while (pos < text.size() && IsContinuation(static_cast<unsigned char>(text[pos]))) ++pos;
    ++count;
  }
  return count;
}

std::string CharSubstr(std::string_view text, size_t start, size_t count) {
  size_t begin = ByteOffset(text, start);
  std::string_view rest = text.substr(begin);
  // The count is measured from begin by scanning `rest` again, so a count past the end simply
  // takes the remainder.
  size_t end = count == std::string_view::npos ? rest.size() : ByteOffset(rest, count);
  return std::string(rest.substr(0, end));
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Bytes compare as unsigned after upper-folding, so letters sort before '_':
    // CompareNoCase("a_", "AB") compares '_' (0x5F) with 'B' (0x42) and returns 1.
    auto x = static_cast<unsigned char>(FoldUpper(a[i]));
    auto y = static_cast<unsigned char>(FoldUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter one sorts first.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The size test comes first, so texts of different length never reach the byte loop.
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldUpper(c);
  return out;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldLower(c);
  return out;
}

size_t FindNoCase(std::string_view text, std::string_view needle, size_t from) {
  // A needle longer than the text finds nothing, and so does a `from` past the last possible
  // start, because the loop does not run.
  if (needle.size() > text.size()) return std::string_view::npos;
  for (size_t pos = from; pos + needle.size() <= text.size(); ++pos) {
    if (EqualsNoCase(text.substr(pos, needle.size()), needle)) return pos;
  }
  return std::string_view::npos;
}

std::string TrimLeft(std::string_view text) {
  // Only spaces are removed; tabs and other blanks stay.
  size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimRight(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// All-space text is already empty after TrimLeft, and TrimRight keeps it empty.
std::string Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

}  // namespace automation
