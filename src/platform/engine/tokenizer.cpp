#include "platform/engine/tokenizer.h"

#include "platform/engine/engine.h"
#include "platform/engine/errors.h"

namespace engine {

bool IsIdentStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || c >= 0x80;
}

bool IsIdentPart(unsigned char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '@' || c == '$';
}

bool IsHex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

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
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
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
    Token token;
    token.offset = static_cast<uint32_t>(i);
    if (i >= n) {
      token.kind = TokenKind::End;
      tokens.push_back(std::move(token));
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
      std::string value;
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
      token.value = std::move(value);
    } else if (c == '[' || c == '"') {
      char close = c == '[' ? ']' : '"';
      ++i;
      std::string value;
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
      token.value = std::move(value);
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
    token.text = batch.substr(start, i - start);
    tokens.push_back(std::move(token));
  }
}

}  // namespace engine
