#include "platform/engine/auto_parameters.h"

#include <charconv>
#include <cstdint>

#include "platform/engine/generator.h"

namespace engine {

namespace {

bool IsLiteralToken(const Token& t) { return t.kind == TokenKind::Number || t.kind == TokenKind::String; }

// What the key and the lifting read of a number's text, found in one pass over its characters.
struct NumberForm {
  size_t point = std::string_view::npos;  // where its first point is
  bool exponent = false;
  size_t digits = 0;

  bool IsDecimalWithoutExponent() const { return point != std::string_view::npos && !exponent; }
};

NumberForm FormOf(std::string_view text) {
  NumberForm form;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    form.digits += c >= '0' && c <= '9';
    if (c == '.' && form.point == std::string_view::npos) form.point = i;
    form.exponent = form.exponent || c == 'e' || c == 'E';
  }
  return form;
}

// Decimals of up to 15 digits read the same through strtod as through SQLite's own parser.
constexpr size_t kMaxLiftedDecimalDigits = 15;

// Counts are small; one character each keeps the key short (counts past 200 share a class
// only with equal texts, as such literals are never lifted).
char CountClass(size_t count) { return static_cast<char>(count < 200 ? '0' + count : 0xFF); }

// The class of a number whose form is `form` (FormOf(text)).
void AppendNumberClass(std::string& key, std::string_view text, const NumberForm& form) {
  if (form.point == std::string_view::npos && !form.exponent) {
    const char cls[] = {'i', CountClass(text.size())};
    key.append(cls, sizeof cls);
    if (text.size() >= 10) {
      // Where the int and bigint ranges end, a minus in front may matter.
      std::string negated = "-" + std::string(text);
      key += static_cast<char>('a' + (IsIntLiteral(text) ? 1 : 0) + (IsIntLiteral(negated) ? 2 : 0) +
                               (IsBigIntLiteral(text) ? 4 : 0) + (IsBigIntLiteral(negated) ? 8 : 0));
    }
    if (text.size() < 200) return;
  } else if (form.IsDecimalWithoutExponent() && form.digits <= kMaxLiftedDecimalDigits) {
    const char cls[] = {'f', CountClass(form.point), CountClass(text.size() - form.point - 1)};
    key.append(cls, sizeof cls);
    return;
  }
  key += 'x';
  key += text;
  key += '\x1f';
}

void AppendNumberClass(std::string& key, std::string_view text) { AppendNumberClass(key, text, FormOf(text)); }

class Lifter {
 public:
  Lifter(const std::vector<Token>& tokens, std::vector<LiftedLiteral>& lifted) : tokens_(tokens), lifted_(lifted) {}

  void Statement(Stmt& stmt) {
    switch (stmt.kind) {
      case StmtKind::Select:
        Walk(*static_cast<SelectStmt&>(stmt).query);
        return;
      case StmtKind::Insert: {
        auto& insert = static_cast<InsertStmt&>(stmt);
        for (auto& row : insert.values) {
          for (ExprPtr& value : row) Value(*value);
        }
        if (insert.query) Walk(*insert.query);
        if (insert.exec) Exec(*insert.exec);
        return;
      }
      case StmtKind::Exec:
        Exec(static_cast<ExecStmt&>(stmt));
        return;
      case StmtKind::Update: {
        auto& update = static_cast<UpdateStmt&>(stmt);
        for (Assignment& assignment : update.assignments) Value(*assignment.value);
        for (TableRefPtr& ref : update.from) Walk(*ref);
        if (update.where) Walk(*update.where);
        return;
      }
      case StmtKind::Delete: {
        auto& del = static_cast<DeleteStmt&>(stmt);
        for (TableRefPtr& ref : del.from) Walk(*ref);
        if (del.where) Walk(*del.where);
        return;
      }
      case StmtKind::If: {
        auto& ifStmt = static_cast<IfStmt&>(stmt);
        Walk(*ifStmt.condition);
        Statement(*ifStmt.thenStmt);
        if (ifStmt.elseStmt) Statement(*ifStmt.elseStmt);
        return;
      }
      case StmtKind::While: {
        auto& loop = static_cast<WhileStmt&>(stmt);
        Walk(*loop.condition);
        Statement(*loop.body);
        return;
      }
      case StmtKind::Block:
        for (StmtPtr& inner : static_cast<BlockStmt&>(stmt).statements) Statement(*inner);
        return;
      case StmtKind::Declare:
        for (auto& variable : static_cast<DeclareStmt&>(stmt).variables) {
          if (variable.value) Walk(*variable.value);
        }
        return;
      case StmtKind::SetVariable:
        Walk(*static_cast<SetVariableStmt&>(stmt).value);
        return;
      case StmtKind::Return:
        if (auto& value = static_cast<ReturnStmt&>(stmt).value) Walk(*value);
        return;
      default:
        // Definitions (views, procedures, tables) keep their literals: their text is stored.
        return;
    }
  }

 private:
  // A value written to a column: lifted when it is just a literal.
  void Value(Expr& value) {
    if (!Lift(value)) Walk(value);
  }

  // Arguments of a procedure call: integers and texts, which reach the procedure as the values
  // they are, not through a translation.
  void Exec(ExecStmt& exec) {
    for (ExecArg& arg : exec.args) {
      if (arg.output || !arg.value) continue;
      if (arg.value->kind == ExprKind::Integer || arg.value->kind == ExprKind::String) Lift(*arg.value);
    }
  }

  void Walk(Query& query) {
    if (query.core) Walk(*query.core);
    if (query.left) Walk(*query.left);
    if (query.right) Walk(*query.right);
    for (OrderItem& item : query.orderBy) Walk(*item.expr);
  }

  void Walk(SelectCore& core) {
    // The select list keeps its literals: a column without a name takes its expression's text.
    if (core.top) Walk(*core.top);
    for (TableRefPtr& ref : core.from) Walk(*ref);
    if (core.where) Walk(*core.where);
    for (ExprPtr& group : core.groupBy) Walk(*group);
    if (core.having) Walk(*core.having);
  }

  void Walk(TableRef& ref) {
    if (ref.derived) Walk(*ref.derived);
    if (ref.left) Walk(*ref.left);
    if (ref.right) Walk(*ref.right);
    if (ref.on) Walk(*ref.on);
  }

  void Walk(Expr& e) {
    if (e.kind == ExprKind::BinaryOp && IsComparison(e.text)) {
      Expr& a = *e.args[0];
      Expr& b = *e.args[1];
      if (a.kind == ExprKind::Column) Lift(b);
      if (b.kind == ExprKind::Column) Lift(a);
    }
    // The items of an IN list and the bounds of BETWEEN, compared with a column.
    if ((e.kind == ExprKind::In || e.kind == ExprKind::Between) && !e.query && e.args[0]->kind == ExprKind::Column) {
      for (size_t i = 1; i < e.args.size(); ++i) Lift(*e.args[i]);
    }
    for (ExprPtr& arg : e.args) {
      if (arg) Walk(*arg);
    }
    if (e.elseExpr) Walk(*e.elseExpr);
    if (e.query) Walk(*e.query);
  }

  static bool IsComparison(const std::string& op) {
    return op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
  }

  // Lifts a literal whose value the text gives back exactly (see the header); false otherwise.
  bool Lift(Expr& e) {
    if (e.paramIndex >= 0 || e.token < 0 || static_cast<size_t>(e.token) >= tokens_.size()) return false;
    if (lifted_.size() >= kMaxLiftedLiterals) return false;
    const Token& t = tokens_[static_cast<size_t>(e.token)];
    LiftedLiteral literal{e.token, e.kind, false};
    switch (e.kind) {
      case ExprKind::Integer:
      case ExprKind::Float: {
        if (t.kind != TokenKind::Number) return false;
        literal.negative = !e.text.empty() && e.text[0] == '-';
        if (e.text.substr(literal.negative ? 1 : 0) != t.text) return false;
        if (e.kind == ExprKind::Integer) {
          if (!IsBigIntLiteral(e.text)) return false;
        } else if (NumberForm form = FormOf(t.text);
                   !form.IsDecimalWithoutExponent() || form.digits > kMaxLiftedDecimalDigits) {
          return false;
        }
        break;
      }
      case ExprKind::String:
        if (t.kind != TokenKind::String || e.text != t.value) return false;
        break;
      default:
        return false;
    }
    e.paramIndex = static_cast<int>(lifted_.size());
    lifted_.push_back(literal);
    return true;
  }

  const std::vector<Token>& tokens_;
  std::vector<LiftedLiteral>& lifted_;
};

}  // namespace

void AppendShapeKey(std::string& key, const std::vector<Token>& tokens, int sessionId, bool& sessionBound) {
  // Each token is a kind letter and its text; texts end at a unit separator, which no
  // identifier, operator or variable holds. Quoted names may: they carry their length.
  key.reserve(key.size() + tokens.size() * 6 + 16);
  bool temp = false;
  for (const Token& t : tokens) {
    switch (t.kind) {
      case TokenKind::End:
        break;
      case TokenKind::Number:
        AppendNumberClass(key, t.text);
        break;
      case TokenKind::String:
        key += t.national ? 'N' : 'S';
        break;
      case TokenKind::QuotedIdentifier: {
        key += 'q';
        uint32_t size = static_cast<uint32_t>(t.value.size());
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        key += t.value;
        temp = temp || (!t.value.empty() && t.value[0] == '#');
        break;
      }
      case TokenKind::Identifier:
        temp = temp || t.text[0] == '#';
        [[fallthrough]];
      default:
        key += static_cast<char>('A' + static_cast<int>(t.kind));
        key += t.text;
        key += '\x1f';
        break;
    }
  }
  if (temp) {
    key += "#session ";
    key += std::to_string(sessionId);
  }
  sessionBound = temp;
}

std::vector<LiftedLiteral> LiftLiterals(Batch& batch, const std::vector<Token>& tokens) {
  std::vector<LiftedLiteral> lifted;
  Lifter lifter(tokens, lifted);
  for (StmtPtr& stmt : batch.statements) lifter.Statement(*stmt);
  batch.literalCount = static_cast<int>(lifted.size());
  return lifted;
}

std::vector<bool> LiftedMask(const std::vector<Token>& tokens, const std::vector<LiftedLiteral>& lifted) {
  std::vector<size_t> ordinal(tokens.size(), 0);
  size_t count = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (IsLiteralToken(tokens[i])) ordinal[i] = count++;
  }
  std::vector<bool> mask(count, false);
  for (const LiftedLiteral& literal : lifted) mask[ordinal[static_cast<size_t>(literal.token)]] = true;
  return mask;
}

void AppendInlineKey(std::string& key, const std::vector<Token>& tokens, const std::vector<bool>& mask) {
  size_t ordinal = 0;
  for (const Token& t : tokens) {
    if (!IsLiteralToken(t)) continue;
    if (ordinal >= mask.size() || !mask[ordinal]) {
      key += '|';
      key += std::to_string(t.text.size());
      key += ':';
      key += t.text;
    }
    ++ordinal;
  }
}

namespace {

bool IsDigitAt(std::string_view text, size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; }

automation::Variant NumberValue(std::string_view digits, const LiftedLiteral& literal) {
  const char* first = digits.data();
  const char* last = first + digits.size();
  if (literal.kind == ExprKind::Float) {
    // Correctly rounded, as strtod and SQLite's reading of up to 15 digits are.
    double value = 0;
    std::from_chars(first, last, value);
    return automation::Variant(literal.negative ? -value : value);
  }
  uint64_t magnitude = 0;
  std::from_chars(first, last, magnitude);
  int64_t value = literal.negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  if (value >= INT32_MIN && value <= INT32_MAX) return automation::Variant(static_cast<int32_t>(value));
  return automation::Variant(value);
}

}  // namespace

// Characters where the quick scan has something to decide; it skips the others in bulk.
struct QuickTable {
  bool special[256] = {};
  constexpr QuickTable() {
    for (int c = 0; c < 0x20; ++c) special[c] = c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v';
    for (int c = '0'; c <= '9'; ++c) special[c] = true;
    for (char c : {'\'', '"', '[', '-', '/', '.', '#'}) special[static_cast<unsigned char>(c)] = true;
  }
};
constexpr QuickTable kQuick;

bool AppendQuickShapeKey(std::string& key, std::string_view text, int sessionId, std::vector<LiteralSpan>& spans) {
  const size_t n = text.size();
  key.reserve(key.size() + n + 8);
  bool temp = false;
  size_t from = 0;  // start of the text not yet copied
  auto literal = [&](size_t start, size_t end) {
    key.append(text.substr(from, start - from));
    key += '\x01';
    spans.push_back(LiteralSpan{static_cast<uint32_t>(start), static_cast<uint32_t>(end - start)});
    from = end;
  };
  // Whether the character before `i` continues an identifier, a variable or a number, so that
  // no token begins at `i` (a digit there is part of a name).
  auto inName = [&](size_t i) { return i > 0 && IsIdentPart(static_cast<unsigned char>(text[i - 1])); };
  size_t i = 0;
  while (true) {
    while (i < n && !kQuick.special[static_cast<unsigned char>(text[i])]) ++i;
    if (i >= n) break;
    unsigned char c = static_cast<unsigned char>(text[i]);
    char next = i + 1 < n ? text[i + 1] : '\0';
    if (c < 0x20) return false;  // a control character, or the key's own \x01
    if (c == '-' && next == '-') {
      size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? n : end;
    } else if (c == '/' && next == '*') {
      int depth = 0;
      while (i < n) {
        if (text[i] == '/' && i + 1 < n && text[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (text[i] == '*' && i + 1 < n && text[i + 1] == '/') {
          i += 2;
          if (--depth == 0) break;
        } else {
          if (text[i] == '\x01') return false;
          ++i;
        }
      }
      if (depth != 0) return false;
    } else if (c == '\'') {
      // N'...' when the N begins a token.
      bool national = i > 0 && (text[i - 1] == 'N' || text[i - 1] == 'n') && !inName(i - 1);
      size_t start = national ? i - 1 : i;
      ++i;
      while (true) {
        size_t quote = text.find('\'', i);
        if (quote == std::string_view::npos) return false;
        i = quote + 1;
        if (i < n && text[i] == '\'') {
          ++i;
          continue;
        }
        break;
      }
      literal(start, i);
      key += national ? 'N' : 'S';
    } else if (c == '[' || c == '"') {
      char close = c == '[' ? ']' : '"';
      temp = temp || next == '#';
      ++i;
      while (true) {
        if (i >= n) return false;
        if (text[i] == close) {
          if (i + 1 < n && text[i + 1] == close) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\x01') return false;
        ++i;
      }
    } else if (c == '#') {
      temp = temp || !inName(i);
      ++i;
    } else if (c == '0' && (next == 'x' || next == 'X') && !inName(i)) {
      // Binaries stay as written.
      i += 2;
      while (i < n && IsHex(static_cast<unsigned char>(text[i]))) ++i;
    } else if ((IsDigitAt(text, i) && !inName(i)) || (c == '.' && IsDigitAt(text, i + 1))) {
      // The scan finds the number's form as it goes, as FormOf would from its text.
      size_t start = i;
      NumberForm form;
      while (IsDigitAt(text, i)) ++i;
      if (i < n && text[i] == '.') {
        form.point = i - start;
        ++i;
        while (IsDigitAt(text, i)) ++i;
      }
      form.digits = i - start - (form.point == std::string_view::npos ? 0 : 1);
      if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
        if (IsDigitAt(text, j)) {
          form.exponent = true;
          i = j;
          while (IsDigitAt(text, i)) ++i;
          form.digits += i - j;
        }
      }
      literal(start, i);
      AppendNumberClass(key, text.substr(start, i - start), form);
    } else {
      ++i;
    }
  }
  key.append(text.substr(from));
  if (temp) {
    key += "\x01#session ";
    key += std::to_string(sessionId);
  }
  return true;
}

automation::Variant SpanValue(std::string_view text, const LiteralSpan& span, const LiftedLiteral& literal) {
  std::string_view raw = text.substr(span.offset, span.size);
  if (literal.kind != ExprKind::String) return NumberValue(raw, literal);
  // 'text' or N'text', with '' for each apostrophe.
  raw.remove_prefix(raw[0] == '\'' ? 1 : 2);
  raw.remove_suffix(1);
  if (raw.find('\'') == std::string_view::npos) return automation::Variant(raw);
  std::string value;
  value.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    value += raw[i];
    if (raw[i] == '\'') ++i;
  }
  return automation::Variant(std::move(value));
}

std::vector<automation::Variant> LiftedValues(const std::vector<Token>& tokens,
                                              const std::vector<LiftedLiteral>& lifted) {
  std::vector<automation::Variant> values;
  values.reserve(lifted.size());
  for (const LiftedLiteral& literal : lifted) {
    const Token& t = tokens[static_cast<size_t>(literal.token)];
    if (literal.kind == ExprKind::String) {
      values.emplace_back(t.value);
    } else {
      values.push_back(NumberValue(t.text, literal));
    }
  }
  return values;
}

}  // namespace engine
