// Text helpers for UTF-8 text. Lengths and positions count characters (code points), not
// bytes. Case-insensitive comparison folds ASCII letters only; every other byte compares as
// it is, so non-ASCII text (e.g. Chinese) matches only itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace automation {

// Number of characters; a malformed byte counts as one character.
size_t CharLength(std::string_view text);

// Up to `count` characters starting at the 0-based character `start` ("" when start is past
// the end).
std::string CharSubstr(std::string_view text, size_t start, size_t count = std::string_view::npos);

// Compares without regard to ASCII letter case: <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// ASCII letters folded to upper / lower case; other bytes unchanged.
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

// Byte offset of the first occurrence of `needle` at or after byte `from`, ignoring ASCII
// case; npos when absent.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from = 0);

// Removes blanks (spaces) at both ends / at the start / at the end.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

}  // namespace automation
