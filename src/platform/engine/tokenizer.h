// Tokenizer of Transact-SQL batches.
//
// Splits a batch into identifiers ([bracketed] and "quoted" ones decoded, #temp and ##names
// kept whole), @variables, 'strings' (with '' escapes; N'...' marks national text), numbers,
// 0x binary literals, `?` parameter markers and operators. Comments (-- and /* */) and blanks
// are skipped. A number ends at the first character that cannot continue it, so "5And" is the
// number 5 followed by the keyword And. Keywords are ordinary identifiers; the parser compares
// them without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/text.h"

namespace engine {

enum class TokenKind : uint8_t {
  End,
  Identifier,        // plain identifier or keyword (may start with # or ##)
  QuotedIdentifier,  // [x] or "x"; `value` holds the decoded name
  Variable,          // @x or @@x
  String,            // 'x'; `value` holds the decoded text
  Number,            // 12, 1.5, .5, 1e3
  Binary,            // 0x0A0B
  Parameter,         // ?
  Operator,          // = <> != < > <= >= !< !> + - * / % & | ^ ~ ( ) , . ;
};

struct Token {
  TokenKind kind = TokenKind::End;
  bool national = false;   // N'...'
  uint32_t offset = 0;     // byte offset in the batch
  std::string_view text;   // the raw text in the batch
  std::string value;       // decoded text of strings and quoted identifiers
};

// Characters that begin an identifier (# and ## names included), that continue an identifier,
// a variable or a number's token, and hexadecimal digits of a binary literal.
bool IsIdentStart(unsigned char c);
bool IsIdentPart(unsigned char c);
bool IsHex(unsigned char c);

// Tokenizes `batch`; the tokens point into it, so it must outlive them. The last token is End.
// Raises engine::Error 102 for an unterminated string, quoted identifier or comment.
std::vector<Token> Tokenize(std::string_view batch);

// Case-insensitive comparison of an identifier token with an upper-case keyword.
bool IsKeyword(const Token& token, std::string_view upperKeyword);

// The engine folds the case of names and keywords with the platform's text helpers (ASCII
// letters only, as SQL Server's default collation does for identifiers).
using automation::EqualsNoCase;
using automation::ToLowerAscii;
using automation::ToUpperAscii;

}  // namespace engine
