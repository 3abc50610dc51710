#include "platform/engine/parser_impl.h"

#include <charconv>

#include "platform/engine/errors.h"

namespace engine {

// ---- expressions ----
ExprPtr Parser::Make(ExprKind kind, std::string text) {
  auto e = std::make_unique<Expr>();
  e->kind = kind;
  e->text = std::move(text);
  return e;
}

Parser::NestingGuard::NestingGuard(Parser& parser) : parser_(parser) {
  auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (parser_.nesting_ == 0) parser_.stackBase_ = frame;
  std::uintptr_t used =
      frame < parser_.stackBase_ ? parser_.stackBase_ - frame : frame - parser_.stackBase_;
  if (parser_.nesting_ + 1 > kMaxNesting || used > kMaxParserStackBytes) throw NestedTooDeeply();
  ++parser_.nesting_;
}

int Parser::Height(Expr& e) {
  if (e.height > 0) return e.height;
  int below = 0;
  for (const ExprPtr& arg : e.args) {
    if (arg) below = std::max(below, Height(*arg));
  }
  if (e.elseExpr) below = std::max(below, Height(*e.elseExpr));
  if (below + 1 > kMaxExpressionHeight) throw NestedTooDeeply();
  e.height = below + 1;
  return e.height;
}

ExprPtr Parser::Binary(std::string op, ExprPtr a, ExprPtr b) {
  int height = std::max(Height(*a), Height(*b)) + 1;
  if (height > kMaxExpressionHeight) throw NestedTooDeeply();
  auto e = Make(ExprKind::BinaryOp, std::move(op));
  e->height = height;
  e->args.push_back(std::move(a));
  e->args.push_back(std::move(b));
  return e;
}

ExprPtr Parser::ParseOr() {
  ExprPtr left = ParseAnd();
  while (AcceptKw("OR")) left = Binary("OR", std::move(left), ParseAnd());
  return left;
}

ExprPtr Parser::ParseAnd() {
  ExprPtr left = ParseNot();
  while (AcceptKw("AND")) left = Binary("AND", std::move(left), ParseNot());
  return left;
}

ExprPtr Parser::ParseNot() {
  if (IsKw("NOT") && !IsKw("EXISTS", 1)) {
    Advance();
    NestingGuard guard(*this);
    auto e = Make(ExprKind::Unary, "NOT");
    e->args.push_back(ParseNot());
    return e;
  }
  return ParsePredicate();
}

ExprPtr Parser::ParsePredicate() {
  ExprPtr left = ParseAdditive();
  while (true) {
    const Token& t = Peek();
    if (t.kind == TokenKind::Operator &&
        (t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "<" || t.text == ">" ||
         t.text == "<=" || t.text == ">=" || t.text == "!<" || t.text == "!>")) {
      std::string op(t.text);
      Advance();
      if (op == "!=") op = "<>";
      if (op == "!<") op = ">=";
      if (op == "!>") op = "<=";
      left = Binary(op, std::move(left), ParseAdditive());
      continue;
    }
    bool negated = false;
    size_t save = pos_;
    if (IsKw("NOT")) {
      Advance();
      negated = true;
    }
    if (AcceptKw("LIKE")) {
      auto e = Make(ExprKind::Like);
      e->negated = negated;
      e->args.push_back(std::move(left));
      e->args.push_back(ParseAdditive());
      if (AcceptKw("ESCAPE")) e->args.push_back(ParseAdditive());
      left = std::move(e);
      continue;
    }
    if (AcceptKw("BETWEEN")) {
      auto e = Make(ExprKind::Between);
      e->negated = negated;
      e->args.push_back(std::move(left));
      e->args.push_back(ParseAdditive());
      ExpectKw("AND");
      e->args.push_back(ParseAdditive());
      left = std::move(e);
      continue;
    }
    if (AcceptKw("IN")) {
      auto e = Make(ExprKind::In);
      e->negated = negated;
      e->args.push_back(std::move(left));
      ExpectOp("(");
      if (IsKw("SELECT")) {
        e->query = ParseQuery(false);
      } else {
        do {
          e->args.push_back(ParseExpr());
        } while (AcceptOp(","));
      }
      ExpectOp(")");
      left = std::move(e);
      continue;
    }
    if (negated) {
      pos_ = save;
      break;
    }
    if (AcceptKw("IS")) {
      auto e = Make(ExprKind::IsNull);
      e->negated = AcceptKw("NOT");
      ExpectKw("NULL");
      e->args.push_back(std::move(left));
      left = std::move(e);
      continue;
    }
    break;
  }
  return left;
}

ExprPtr Parser::ParseAdditive() {
  ExprPtr left = ParseMultiplicative();
  while (true) {
    const Token& t = Peek();
    if (t.kind == TokenKind::Operator &&
        (t.text == "+" || t.text == "-" || t.text == "&" || t.text == "|" || t.text == "^")) {
      std::string op(t.text);
      Advance();
      left = Binary(op, std::move(left), ParseMultiplicative());
      continue;
    }
    break;
  }
  return left;
}

ExprPtr Parser::ParseMultiplicative() {
  ExprPtr left = ParseUnary();
  while (true) {
    const Token& t = Peek();
    if (t.kind == TokenKind::Operator && (t.text == "*" || t.text == "/" || t.text == "%")) {
      std::string op(t.text);
      Advance();
      left = Binary(op, std::move(left), ParseUnary());
      continue;
    }
    break;
  }
  return left;
}

ExprPtr Parser::ParseUnary() {
  const Token& t = Peek();
  if (t.kind == TokenKind::Operator && (t.text == "-" || t.text == "+" || t.text == "~")) {
    std::string op(t.text);
    Advance();
    NestingGuard guard(*this);
    ExprPtr operand = ParseUnary();
    if (op == "-" && (operand->kind == ExprKind::Integer || operand->kind == ExprKind::Float) &&
        operand->text[0] != '-') {
      operand->text.insert(0, "-");
      return operand;
    }
    if (op == "+") return operand;
    auto e = Make(ExprKind::Unary, op);
    e->args.push_back(std::move(operand));
    return e;
  }
  return ParsePrimary();
}

ExprPtr Parser::ParsePrimary() {
  const Token& t = Peek();
  switch (t.kind) {
    case TokenKind::Number: {
      Advance();
      bool isInteger = t.text.find_first_of(".eE") == std::string_view::npos;
      auto e = Make(isInteger ? ExprKind::Integer : ExprKind::Float, std::string(t.text));
      e->token = static_cast<int32_t>(pos_ - 1);
      return e;
    }
    case TokenKind::String: {
      Advance();
      auto e = Make(ExprKind::String, t.value);
      e->token = static_cast<int32_t>(pos_ - 1);
      return e;
    }
    case TokenKind::Binary: {
      Advance();
      return Make(ExprKind::Binary, std::string(t.text.substr(2)));
    }
    case TokenKind::Parameter: {
      Advance();
      auto e = Make(ExprKind::Param);
      e->paramIndex = parameterCount_++;
      return e;
    }
    case TokenKind::Variable: {
      Advance();
      if (t.text.starts_with("@@")) return Make(ExprKind::SessionValue, ToUpperAscii(t.text));
      auto e = Make(ExprKind::Variable, std::string(t.text));
      e->paramIndex = VariableSlot(t.text);
      auto declared = variableTypes_.find(e->paramIndex);
      if (declared != variableTypes_.end()) e->type = declared->second;
      return e;
    }
    case TokenKind::Operator: {
      if (t.text == "(") {
        Advance();
        if (IsKw("SELECT") || (IsOp("(") && LooksLikeQuery())) {
          auto e = Make(ExprKind::Subquery);
          e->query = ParseQuery(false);
          ExpectOp(")");
          return e;
        }
        ExprPtr inner = ParseExpr();
        ExpectOp(")");
        return inner;
      }
      Fail();
    }
    case TokenKind::QuotedIdentifier:
    case TokenKind::Identifier:
      return ParseNameExpr();
    case TokenKind::End:
      Fail();
  }
  Fail();
}

// After "(": whether "((select ...) union ...)" follows.
bool Parser::LooksLikeQuery() const {
  size_t i = 0;
  while (IsOp("(", i)) ++i;
  return IsKw("SELECT", i);
}

ExprPtr Parser::ParseNameExpr() {
  const Token& t = Peek();
  if (t.kind == TokenKind::Identifier) {
    if (IsKeyword(t, "NULL")) {
      Advance();
      return Make(ExprKind::Null);
    }
    if (IsKeyword(t, "CASE")) return ParseCase();
    if (IsKeyword(t, "EXISTS") || (IsKeyword(t, "NOT") && IsKw("EXISTS", 1))) {
      auto e = Make(ExprKind::Exists);
      if (AcceptKw("NOT")) e->negated = true;
      ExpectKw("EXISTS");
      ExpectOp("(");
      e->query = ParseQuery(false);
      ExpectOp(")");
      return e;
    }
    if ((IsKeyword(t, "CAST") || IsKeyword(t, "CONVERT")) && IsOp("(", 1)) {
      bool isCast = IsKeyword(t, "CAST");
      Advance();
      Advance();
      auto e = Make(ExprKind::Cast);
      if (isCast) {
        e->args.push_back(ParseExpr());
        ExpectKw("AS");
        e->type = ParseType();
      } else {
        e->type = ParseType();
        ExpectOp(",");
        e->args.push_back(ParseExpr());
        if (AcceptOp(",")) ParseExpr();  // style
      }
      ExpectOp(")");
      return e;
    }
    if (IsReservedWord(t.text) && !(IsOp("(", 1) && (IsKeyword(t, "LEFT") || IsKeyword(t, "RIGHT")))) {
      Fail();
    }
  }
  // name, a.b, a.b.c, or a function call
  std::string first = t.kind == TokenKind::QuotedIdentifier ? t.value : std::string(t.text);
  Advance();
  if (IsOp("(") && t.kind == TokenKind::Identifier) return ParseFunction(first);
  std::vector<std::string> parts{first};
  while (IsOp(".")) {
    Advance();
    while (IsOp(".")) Advance();
    parts.push_back(Name(true));
  }
  if (IsOp("(")) return ParseFunction(parts.back());  // dbo.fn(...)
  auto e = Make(ExprKind::Column, parts.back());
  if (parts.size() >= 2) e->qualifier = parts[parts.size() - 2];
  return e;
}

ExprPtr Parser::ParseFunction(const std::string& name) {
  if (EqualsNoCase(name, "SCOPE_IDENTITY") && IsOp(")", 1)) {
    Advance();
    Advance();
    return Make(ExprKind::SessionValue, "@@IDENTITY");
  }
  auto e = Make(ExprKind::Function, ToUpperAscii(name));
  ExpectOp("(");
  if (AcceptOp("*")) {
    e->star = true;
    ExpectOp(")");
    return e;
  }
  if (AcceptOp(")")) return e;
  if (AcceptKw("DISTINCT")) e->distinct = true;
  else AcceptKw("ALL");
  do {
    e->args.push_back(ParseExpr());
  } while (AcceptOp(","));
  ExpectOp(")");
  return e;
}

ExprPtr Parser::ParseCase() {
  ExpectKw("CASE");
  auto e = Make(ExprKind::Case);
  if (!IsKw("WHEN")) e->args.push_back(ParseExpr());
  else e->args.push_back(nullptr);
  if (!IsKw("WHEN")) Fail();
  while (AcceptKw("WHEN")) {
    e->args.push_back(ParseExpr());
    ExpectKw("THEN");
    e->args.push_back(ParseExpr());
  }
  if (AcceptKw("ELSE")) e->elseExpr = ParseExpr();
  ExpectKw("END");
  return e;
}

}  // namespace engine
