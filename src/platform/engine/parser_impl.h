// The recursive-descent parser behind ParseBatch, shared by the files that implement it:
// parser.cpp (batches, reserved words), parser_statements.cpp (statements and definitions),
// parser_queries.cpp (SELECT, joins, derived tables) and parser_expressions.cpp (expressions
// by SQL Server's precedence). Internal to the engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/ast.h"
#include "platform/engine/errors.h"
#include "platform/engine/tokenizer.h"

namespace engine {

// Words that end an expression, a select item or a table source, so they are never taken as
// an implicit alias.
bool IsReservedWord(std::string_view word);

// Levels of nested statements, queries, parentheses and unary operators a batch may have.
inline constexpr int kMaxNesting = 400;
// Bytes of C++ stack the parser may take below its outermost level. The level count binds first
// in a normal build; builds whose frames are much larger (sanitizers) reach this budget first and
// refuse with 191 too, leaving the rest of a thread's stack to translation and execution.
inline constexpr std::uintptr_t kMaxParserStackBytes = 3u << 20;
// Levels of one expression tree: SQLite takes at most 1000, and the translation adds some.
inline constexpr int kMaxExpressionHeight = 900;

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text), tokens_(Tokenize(text)) {}
  Parser(std::string_view text, std::vector<Token> tokens) : text_(text), tokens_(std::move(tokens)) {}

  // Where the parser stands: the offset of the next token, or of the last one at the end.
  uint32_t Position() const {
    return Peek().kind == TokenKind::End && pos_ > 0 ? tokens_[pos_ - 1].offset : Peek().offset;
  }

  Batch ParseAll() {
    Batch batch;
    while (true) {
      while (IsOp(";")) Advance();
      if (Peek().kind == TokenKind::End) break;
      if (IsKeyword(Peek(), "GO")) {
        Advance();
        continue;
      }
      batch.statements.push_back(ParseStatement());
    }
    batch.parameterCount = parameterCount_;
    batch.variableCount = static_cast<int>(variables_.size());
    return batch;
  }

 private:
  // ---- token helpers ----
  const Token& Peek(size_t ahead = 0) const {
    size_t i = pos_ + ahead;
    return i < tokens_.size() ? tokens_[i] : tokens_.back();
  }
  const Token& Advance() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  bool IsKw(std::string_view kw, size_t ahead = 0) const { return IsKeyword(Peek(ahead), kw); }
  bool IsOp(std::string_view op, size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == TokenKind::Operator && t.text == op;
  }
  bool AcceptKw(std::string_view kw) {
    if (!IsKw(kw)) return false;
    Advance();
    return true;
  }
  bool AcceptOp(std::string_view op) {
    if (!IsOp(op)) return false;
    Advance();
    return true;
  }
  [[noreturn]] void Fail() const {
    const Token& t = Peek();
    if (t.kind == TokenKind::End) {
      // SQL Server names the last token when the batch ends too early.
      if (pos_ > 0) throw SyntaxError(tokens_[pos_ - 1].text);
      throw SyntaxError("");
    }
    throw SyntaxError(t.kind == TokenKind::String ? t.value : std::string(t.text));
  }
  void ExpectKw(std::string_view kw) {
    if (!AcceptKw(kw)) Fail();
  }
  void ExpectOp(std::string_view op) {
    if (!AcceptOp(op)) Fail();
  }
  bool IsName(size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    return t.kind == TokenKind::QuotedIdentifier ||
           (t.kind == TokenKind::Identifier && !IsReservedWord(t.text));
  }
  // An identifier, also a reserved word when it is clearly a name (after a point, in lists).
  std::string Name(bool allowReserved = false) {
    const Token& t = Peek();
    if (t.kind == TokenKind::QuotedIdentifier) {
      Advance();
      return t.value;
    }
    if (t.kind == TokenKind::Identifier && (allowReserved || !IsReservedWord(t.text))) {
      Advance();
      return std::string(t.text);
    }
    Fail();
  }
  // A multi-part object name; keeps the last part. "tempdb..#x" gives "#x". `schema`, when
  // given, receives the part before the last ("" when there is none).
  std::string ObjectName(std::string* schema = nullptr) {
    std::string name = Name(true);
    std::string before;
    while (IsOp(".")) {
      Advance();
      before = name;
      if (IsOp(".")) before.clear();
      while (IsOp(".")) Advance();
      name = Name(true);
    }
    if (schema) *schema = before;
    return name;
  }

  // Nested statements, queries and expressions each take a level of the C++ stack: beyond
  // kMaxNesting levels the batch fails with 191 instead of running out of stack.
  class NestingGuard {
   public:
    explicit NestingGuard(Parser& parser);
    ~NestingGuard() { --parser_.nesting_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    Parser& parser_;
  };

  // The height of an expression tree; raises 191 beyond kMaxExpressionHeight, which SQLite
  // could not take either, so that a long chain of operators fails before it costs anything.
  int Height(Expr& e);

  // ---- statements ----
  StmtPtr ParseStatement();

  StmtPtr ParseStatementInner();

  bool StartsExpression() const;

  StmtPtr ParseInsert();

  StmtPtr ParseUpdate();

  StmtPtr ParseDelete();

  StmtPtr ParseIf();

  StmtPtr ParseSet();
  StmtPtr ParseTransaction(TransactionStmt::Action action);

  StmtPtr ParseCreate();

  StmtPtr ParseCreateProcedure();

  void SkipWithAndOn();

  void SkipParenthesized();

  SqlType ParseType();

  int64_t IntegerLiteral();

  ColumnDef ParseColumnDef();

  std::vector<std::string> ParseNameList();

  StmtPtr ParseCreateTable();

  StmtPtr ParseDrop();

  StmtPtr ParseAlter();

  StmtPtr ParseExec();

  StmtPtr ParseExecBody();

  void SkipTableHints();

  void SkipOption();

  // ---- queries ----
  // `top`: ORDER BY and OPTION(...) may follow.
  std::unique_ptr<Query> ParseQuery(bool top);

  std::unique_ptr<Query> ParseQueryTerm();

  std::unique_ptr<SelectCore> ParseSelectCore();

  SelectItem ParseSelectItem();

  std::vector<TableRefPtr> ParseFromList();

  TableRefPtr ParseTableSource();

  TableRefPtr ParseTablePrimary();

  // ---- expressions ----
  ExprPtr Make(ExprKind kind, std::string text = {});

  ExprPtr Binary(std::string op, ExprPtr a, ExprPtr b);

  ExprPtr ParseExpr() {
    NestingGuard guard(*this);
    return ParseOr();
  }

  ExprPtr ParseOr();

  ExprPtr ParseAnd();

  ExprPtr ParseNot();

  ExprPtr ParsePredicate();

  ExprPtr ParseAdditive();

  ExprPtr ParseMultiplicative();

  ExprPtr ParseUnary();

  ExprPtr ParsePrimary();

  // After "(": whether "((select ...) union ...)" follows.
  bool LooksLikeQuery() const;

  ExprPtr ParseNameExpr();

  ExprPtr ParseFunction(const std::string& name);

  ExprPtr ParseCase();

  int VariableSlot(std::string_view name) {
    std::string key = ToLowerAscii(name);
    auto it = variables_.find(key);
    if (it != variables_.end()) return it->second;
    int slot = static_cast<int>(variables_.size());
    variables_.emplace(std::move(key), slot);
    return slot;
  }

  std::string_view text_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int nesting_ = 0;
  std::uintptr_t stackBase_ = 0;  // frame address of the outermost nesting level
  int parameterCount_ = 0;
  std::unordered_map<std::string, int> variables_;
  // Declared types by slot, given to the variable's later uses so that arithmetic on them
  // follows the type (an int variable overflows as an int).
  std::unordered_map<int, SqlType> variableTypes_;
};

}  // namespace engine
