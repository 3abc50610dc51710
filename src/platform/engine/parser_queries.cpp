#include "platform/engine/parser_impl.h"

#include <charconv>

#include "platform/engine/errors.h"

namespace engine {

// ---- queries ----
// `top`: ORDER BY and OPTION(...) may follow.
std::unique_ptr<Query> Parser::ParseQuery(bool top) {
  NestingGuard guard(*this);
  auto query = ParseQueryTerm();
  while (true) {
    std::string op;
    if (IsKw("UNION")) {
      Advance();
      op = AcceptKw("ALL") ? "UNION ALL" : "UNION";
    } else if (IsKw("EXCEPT")) {
      Advance();
      op = "EXCEPT";
    } else if (IsKw("INTERSECT")) {
      Advance();
      op = "INTERSECT";
    } else {
      break;
    }
    auto combined = std::make_unique<Query>();
    combined->left = std::move(query);
    combined->right = ParseQueryTerm();
    combined->setOp = op;
    query = std::move(combined);
  }
  if (IsKw("ORDER") && IsKw("BY", 1)) {
    Advance();
    Advance();
    do {
      OrderItem item;
      item.expr = ParseExpr();
      if (AcceptKw("DESC")) item.descending = true;
      else AcceptKw("ASC");
      query->orderBy.push_back(std::move(item));
    } while (AcceptOp(","));
  }
  if (top) SkipOption();
  return query;
}

std::unique_ptr<Query> Parser::ParseQueryTerm() {
  if (IsOp("(")) {
    Advance();
    auto inner = ParseQuery(false);
    ExpectOp(")");
    return inner;
  }
  auto query = std::make_unique<Query>();
  query->core = ParseSelectCore();
  return query;
}

std::unique_ptr<SelectCore> Parser::ParseSelectCore() {
  ExpectKw("SELECT");
  auto core = std::make_unique<SelectCore>();
  if (AcceptKw("DISTINCT")) core->distinct = true;
  else AcceptKw("ALL");
  if (AcceptKw("TOP")) {
    if (AcceptOp("(")) {
      core->top = ParseExpr();
      ExpectOp(")");
    } else {
      core->top = ParsePrimary();
    }
    if (AcceptKw("PERCENT")) core->topPercent = true;
  }
  do {
    core->items.push_back(ParseSelectItem());
  } while (AcceptOp(","));
  if (AcceptKw("INTO")) core->into = ObjectName();
  if (AcceptKw("FROM")) core->from = ParseFromList();
  if (AcceptKw("WHERE")) core->where = ParseExpr();
  if (IsKw("GROUP") && IsKw("BY", 1)) {
    Advance();
    Advance();
    do {
      core->groupBy.push_back(ParseExpr());
    } while (AcceptOp(","));
  }
  if (AcceptKw("HAVING")) core->having = ParseExpr();
  return core;
}

SelectItem Parser::ParseSelectItem() {
  SelectItem item;
  if (IsOp("*")) {
    Advance();
    item.expr = std::make_unique<Expr>();
    item.expr->kind = ExprKind::Star;
    return item;
  }
  // t.* and a.b.*
  {
    size_t ahead = 0;
    while ((Peek(ahead).kind == TokenKind::Identifier || Peek(ahead).kind == TokenKind::QuotedIdentifier) &&
           IsOp(".", ahead + 1)) {
      if (IsOp("*", ahead + 2)) {
        for (size_t i = 0; i < ahead; i += 2) Advance(), Advance();
        item.expr = std::make_unique<Expr>();
        item.expr->kind = ExprKind::Star;
        item.expr->qualifier = Name(true);
        Advance();
        Advance();
        return item;
      }
      ahead += 2;
    }
  }
  // @variable = expr
  if (Peek().kind == TokenKind::Variable && !Peek().text.starts_with("@@") && IsOp("=", 1)) {
    item.assignSlot = VariableSlot(Advance().text);
    Advance();
    item.expr = ParseExpr();
    return item;
  }
  // alias = expr ('alias' = expr too)
  if ((IsName() || Peek().kind == TokenKind::String) && IsOp("=", 1)) {
    const Token& t = Advance();
    item.alias = t.kind == TokenKind::Identifier ? std::string(t.text) : t.value;
    Advance();
    item.expr = ParseExpr();
    return item;
  }
  item.expr = ParseExpr();
  if (AcceptKw("AS")) {
    const Token& t = Peek();
    if (t.kind == TokenKind::String) {
      item.alias = t.value;
      Advance();
    } else {
      item.alias = Name(true);
    }
  } else if (IsName() || Peek().kind == TokenKind::String) {
    const Token& t = Advance();
    item.alias = t.kind == TokenKind::Identifier ? std::string(t.text) : t.value;
  }
  return item;
}

std::vector<TableRefPtr> Parser::ParseFromList() {
  std::vector<TableRefPtr> list;
  do {
    list.push_back(ParseTableSource());
  } while (AcceptOp(","));
  return list;
}

TableRefPtr Parser::ParseTableSource() {
  TableRefPtr left = ParseTablePrimary();
  while (true) {
    JoinType type;
    if (IsKw("JOIN")) {
      Advance();
      type = JoinType::Inner;
    } else if (IsKw("INNER")) {
      Advance();
      ExpectKw("JOIN");
      type = JoinType::Inner;
    } else if (IsKw("LEFT") || IsKw("RIGHT") || IsKw("FULL")) {
      type = IsKw("LEFT") ? JoinType::Left : IsKw("RIGHT") ? JoinType::Right : JoinType::Full;
      Advance();
      AcceptKw("OUTER");
      ExpectKw("JOIN");
    } else if (IsKw("CROSS")) {
      Advance();
      ExpectKw("JOIN");
      type = JoinType::Cross;
    } else {
      break;
    }
    auto join = std::make_unique<TableRef>();
    join->kind = TableRef::Kind::Join;
    join->joinType = type;
    join->left = std::move(left);
    join->right = ParseTablePrimary();
    if (type != JoinType::Cross) {
      ExpectKw("ON");
      join->on = ParseExpr();
    }
    left = std::move(join);
  }
  return left;
}

TableRefPtr Parser::ParseTablePrimary() {
  auto ref = std::make_unique<TableRef>();
  if (IsOp("(")) {
    if (IsKw("SELECT", 1) || IsOp("(", 1)) {
      // A derived table; "((select ...) union ...)" also starts here.
      size_t save = pos_;
      Advance();
      bool isQuery = IsKw("SELECT") || IsOp("(");
      pos_ = save;
      if (isQuery) {
        Advance();
        ref->kind = TableRef::Kind::Derived;
        ref->derived = ParseQuery(false);
        ExpectOp(")");
        AcceptKw("AS");
        ref->alias = Name();
        return ref;
      }
    }
    Advance();
    TableRefPtr inner = ParseTableSource();
    ExpectOp(")");
    return inner;
  }
  ref->kind = TableRef::Kind::Table;
  std::string schema;
  ref->name = ObjectName(&schema);
  // The catalog view of the server's databases is known by its schema.
  if (EqualsNoCase(schema, "sys") && EqualsNoCase(ref->name, "databases")) ref->name = "sys.databases";
  if (EqualsNoCase(schema, "sys") && EqualsNoCase(ref->name, "dm_exec_sessions")) ref->name = "sys.dm_exec_sessions";
  // So are the INFORMATION_SCHEMA views.
  if (EqualsNoCase(schema, "INFORMATION_SCHEMA")) ref->name = "INFORMATION_SCHEMA." + ToUpperAscii(ref->name);
  if (AcceptKw("AS")) {
    ref->alias = Name(true);
  } else if (IsName()) {
    ref->alias = Name();
  }
  SkipTableHints();
  return ref;
}

}  // namespace engine
