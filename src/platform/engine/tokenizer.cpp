#include "platform/engine/tokenizer.h"

#include <array>

#include "platform/engine/engine.h"
#include "platform/engine/errors.h"

namespace engine {

namespace {

// Character classes of the tokenizer, one table lookup per character.
enum : uint8_t { kBlank = 1, kIdentStart = 2, kIdentPart = 4, kDigit = 8, kHex = 16 };

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool digit = c >= '0' && c <= '9';
    bool start = letter || c == '_' || c == '#' || c >= 0x80;
    uint8_t k = 0;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') k |= kBlank;
    if (start) k |= kIdentStart;
    if (start || digit || c == '@' || c == '$') k |= kIdentPart;
    if (digit) k |= kDigit;
    if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) k |= kHex;
    classes[static_cast<size_t>(c)] = k;
  }
  return classes;
}

constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

bool Is(unsigned char c, uint8_t kind) { return (kClasses[c] & kind) != 0; }

}  // namespace

bool IsIdentStart(unsigned char c) { return Is(c, kIdentStart); }

bool IsIdentPart(unsigned char c) { return Is(c, kIdentPart); }

bool IsHex(unsigned char c) { return Is(c, kHex); }

namespace {

bool IsDigit(unsigned char c) { return Is(c, kDigit); }

std::string NearText(std::string_view batch, size_t pos) {
  size_t end = pos;
  while (end < batch.size() && end - pos < 20 && batch[end] != '\n') ++end;
  return std::string(batch.substr(pos, end - pos));
}

}  // namespace

bool IsKeyword(const Token& token, std::string_view upperKeyword) {
  return token.kind == TokenKind::Identifier && EqualsNoCase(token.text, upperKeyword);
}

std::vector<Token> Tokenize(std::string_view batch) {
  std::vector<Token> tokens;
  tokens.reserve(batch.size() / 4 + 2);
  const size_t n = batch.size();
  size_t i = 0;
  while (true) {
    // Blanks and comments.
    while (i < n) {
      unsigned char c = static_cast<unsigned char>(batch[i]);
      if (Is(c, kBlank)) {
        ++i;
      } else if (c == '-' && i + 1 < n && batch[i + 1] == '-') {
        while (i < n && batch[i] != '\n') ++i;
      } else if (c == '/' && i + 1 < n && batch[i + 1] == '*') {
        size_t start = i;
        int depth = 0;
        while (i < n) {
          if (batch[i] == '/' && i + 1 < n && batch[i + 1] == '*') {
            ++depth;
            i += 2;
          } else if (batch[i] == '*' && i + 1 < n && batch[i + 1] == '/') {
            --depth;
            i += 2;
            if (depth == 0) break;
          } else {
            ++i;
          }
        }
        if (depth != 0) throw SyntaxError(NearText(batch, start));
      } else {
        break;
      }
    }
    // Built in place: a Token carries a string, which a move would copy.
    Token& token = tokens.emplace_back();
    token.offset = static_cast<uint32_t>(i);
    if (i >= n) {
      token.kind = TokenKind::End;
      return tokens;
    }
    unsigned char c = static_cast<unsigned char>(batch[i]);
    size_t start = i;
    if ((c == 'N' || c == 'n') && i + 1 < n && batch[i + 1] == '\'') {
      token.national = true;
      ++i;
      c = '\'';
    }
    if (c == '\'') {
      ++i;
      std::string& value = token.value;
      bool closed = false;
      while (i < n) {
        size_t quote = batch.find('\'', i);
        if (quote == std::string_view::npos) break;
        value.append(batch.substr(i, quote - i));
        if (quote + 1 < n && batch[quote + 1] == '\'') {
          value.push_back('\'');
          i = quote + 2;
        } else {
          i = quote + 1;
          closed = true;
          break;
        }
      }
      if (!closed) throw SyntaxError(NearText(batch, start));
      token.kind = TokenKind::String;
    } else if (c == '[' || c == '"') {
      char close = c == '[' ? ']' : '"';
      ++i;
      std::string& value = token.value;
      bool closed = false;
      while (i < n) {
        if (batch[i] == close) {
          if (i + 1 < n && batch[i + 1] == close) {
            value.push_back(close);
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        value.push_back(batch[i++]);
      }
      if (!closed) throw SyntaxError(NearText(batch, start));
      token.kind = TokenKind::QuotedIdentifier;
    } else if (c == '0' && i + 1 < n && (batch[i + 1] == 'x' || batch[i + 1] == 'X')) {
      i += 2;
      while (i < n && IsHex(static_cast<unsigned char>(batch[i]))) ++i;
      token.kind = TokenKind::Binary;
    } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(static_cast<unsigned char>(batch[i + 1])))) {
      while (i < n && IsDigit(static_cast<unsigned char>(batch[i]))) ++i;
      if (i < n && batch[i] == '.') {
        ++i;
        while (i < n && IsDigit(static_cast<unsigned char>(batch[i]))) ++i;
      }
      if (i < n && (batch[i] == 'e' || batch[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (batch[j] == '+' || batch[j] == '-')) ++j;
        if (j < n && IsDigit(static_cast<unsigned char>(batch[j]))) {
          i = j;
          while (i < n && IsDigit(static_cast<unsigned char>(batch[i]))) ++i;
        }
      }
      token.kind = TokenKind::Number;
    } else if (c == '@') {
      ++i;
      while (i < n && IsIdentPart(static_cast<unsigned char>(batch[i]))) ++i;
      token.kind = TokenKind::Variable;
    } else if (IsIdentStart(c)) {
      ++i;
      while (i < n && IsIdentPart(static_cast<unsigned char>(batch[i]))) ++i;
      token.kind = TokenKind::Identifier;
    } else if (c == '?') {
      ++i;
      token.kind = TokenKind::Parameter;
    } else {
      token.kind = TokenKind::Operator;
      ++i;
      if (i < n) {
        char d = batch[i];
        if ((c == '<' && (d == '>' || d == '=')) || (c == '>' && d == '=') ||
            (c == '!' && (d == '=' || d == '<' || d == '>'))) {
          ++i;
        }
      }
      static constexpr std::string_view kSingle = "=<>+-*/%&|^~(),.;!";
      if (i - start == 1 && kSingle.find(static_cast<char>(c)) == std::string_view::npos) {
        throw SyntaxError(NearText(batch, start));
      }
      if (i - start == 1 && c == '!') throw SyntaxError(NearText(batch, start));
    }
    token.text = std::string_view(batch.data() + start, i - start);
  }
}

}  // namespace engine
