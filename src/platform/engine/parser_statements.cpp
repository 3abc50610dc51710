#include "platform/engine/parser_impl.h"

#include <charconv>

#include "platform/engine/errors.h"

namespace engine {

// ---- statements ----
StmtPtr Parser::ParseStatement() {
  NestingGuard guard(*this);
  uint32_t offset = Peek().offset;
  const auto token = static_cast<uint32_t>(pos_);
  StmtPtr stmt = ParseStatementInner();
  stmt->offset = offset;
  stmt->token = token;
  return stmt;
}

StmtPtr Parser::ParseStatementInner() {
  const Token& t = Peek();
  if (t.kind == TokenKind::Operator && t.text == "(") {
    auto select = std::make_unique<SelectStmt>();
    select->query = ParseQuery(true);
    return select;
  }
  if (t.kind != TokenKind::Identifier) Fail();
  if (IsKw("SELECT")) {
    auto select = std::make_unique<SelectStmt>();
    select->query = ParseQuery(true);
    return select;
  }
  if (IsKw("INSERT")) return ParseInsert();
  if (IsKw("UPDATE")) return ParseUpdate();
  if (IsKw("DELETE")) return ParseDelete();
  if (IsKw("IF")) return ParseIf();
  if (IsKw("BEGIN") && (IsKw("TRAN", 1) || IsKw("TRANSACTION", 1))) {
    return ParseTransaction(TransactionStmt::Action::Begin);
  }
  if (IsKw("COMMIT")) return ParseTransaction(TransactionStmt::Action::Commit);
  if (IsKw("ROLLBACK")) return ParseTransaction(TransactionStmt::Action::Rollback);
  if (IsKw("BEGIN")) {
    Advance();
    auto block = std::make_unique<BlockStmt>();
    while (true) {
      while (IsOp(";")) Advance();
      if (AcceptKw("END")) break;
      if (Peek().kind == TokenKind::End) Fail();
      block->statements.push_back(ParseStatement());
    }
    return block;
  }
  if (IsKw("SET")) return ParseSet();
  if (IsKw("DBCC") && IsKw("USEROPTIONS", 1)) {
    Advance();
    Advance();
    if (AcceptKw("WITH")) ExpectKw("NO_INFOMSGS");
    return std::make_unique<UserOptionsStmt>();
  }
  if (IsKw("CREATE")) return ParseCreate();
  if (IsKw("DROP")) return ParseDrop();
  if (IsKw("ALTER")) return ParseAlter();
  if (IsKw("TRUNCATE")) {
    Advance();
    ExpectKw("TABLE");
    auto stmt = std::make_unique<TruncateStmt>();
    stmt->table = ObjectName();
    return stmt;
  }
  if (IsKw("EXEC") || IsKw("EXECUTE")) return ParseExec();
  if (IsKw("DECLARE")) {
    Advance();
    auto stmt = std::make_unique<DeclareStmt>();
    do {
      if (Peek().kind != TokenKind::Variable) Fail();
      DeclareStmt::Variable variable;
      variable.slot = VariableSlot(Advance().text);
      AcceptKw("AS");
      variable.type = ParseType();
      variableTypes_[variable.slot] = variable.type;
      if (AcceptOp("=")) variable.value = ParseExpr();
      stmt->variables.push_back(std::move(variable));
    } while (AcceptOp(","));
    return stmt;
  }
  if (IsKw("WHILE")) {
    Advance();
    auto stmt = std::make_unique<WhileStmt>();
    stmt->condition = ParseExpr();
    stmt->body = ParseStatement();
    return stmt;
  }
  if (IsKw("PRINT")) {
    Advance();
    ParseExpr();
    auto stmt = std::make_unique<SetOptionStmt>();
    stmt->option = "PRINT";
    return stmt;
  }
  if (IsKw("RETURN")) {
    Advance();
    auto stmt = std::make_unique<ReturnStmt>();
    if (StartsExpression()) stmt->value = ParseExpr();
    return stmt;
  }
  // A bare procedure name as the first statement of a batch is a call.
  if (pos_ == 0 && IsName()) return ParseExecBody();
  Fail();
}

StmtPtr Parser::ParseTransaction(TransactionStmt::Action action) {
  Advance();
  auto stmt = std::make_unique<TransactionStmt>();
  stmt->action = action;
  bool keyword = AcceptKw("TRAN") || AcceptKw("TRANSACTION") || (action != TransactionStmt::Action::Begin && AcceptKw("WORK"));
  // A name follows TRAN, never WORK or the bare word; a name on its own line after COMMIT
  // would be the next statement.
  if (keyword && Peek().kind == TokenKind::Identifier && !IsReservedWord(Peek().text)) stmt->name = Advance().text;
  return stmt;
}

bool Parser::StartsExpression() const {
  const Token& t = Peek();
  switch (t.kind) {
    case TokenKind::End: return false;
    case TokenKind::Operator: return t.text == "(" || t.text == "-" || t.text == "+" || t.text == "~";
    case TokenKind::Identifier:
      return !IsReservedWord(t.text) || IsKeyword(t, "NULL") || IsKeyword(t, "CASE") ||
             IsKeyword(t, "NOT") || IsKeyword(t, "EXISTS");
    default: return true;
  }
}

StmtPtr Parser::ParseInsert() {
  ExpectKw("INSERT");
  AcceptKw("INTO");
  auto stmt = std::make_unique<InsertStmt>();
  stmt->table = ObjectName();
  if (IsOp("(") && !(IsKw("SELECT", 1))) {
    Advance();
    do {
      stmt->columns.push_back(ObjectName());
    } while (AcceptOp(","));
    ExpectOp(")");
  }
  if (AcceptKw("VALUES")) {
    do {
      ExpectOp("(");
      std::vector<ExprPtr> row;
      do {
        row.push_back(ParseExpr());
      } while (AcceptOp(","));
      ExpectOp(")");
      stmt->values.push_back(std::move(row));
    } while (AcceptOp(","));
  } else if (IsKw("DEFAULT")) {
    Advance();
    ExpectKw("VALUES");
    stmt->defaultValues = true;
  } else if (IsKw("SELECT") || IsOp("(")) {
    stmt->query = ParseQuery(true);
  } else if (IsKw("EXEC") || IsKw("EXECUTE")) {
    auto exec = ParseExec();
    stmt->exec.reset(static_cast<ExecStmt*>(exec.release()));
  } else {
    Fail();
  }
  return stmt;
}

StmtPtr Parser::ParseUpdate() {
  ExpectKw("UPDATE");
  auto stmt = std::make_unique<UpdateStmt>();
  stmt->target = ObjectName();
  SkipTableHints();
  ExpectKw("SET");
  do {
    Assignment a;
    a.column = ObjectName();  // "a.FUsedFlag" keeps FUsedFlag
    ExpectOp("=");
    a.value = ParseExpr();
    stmt->assignments.push_back(std::move(a));
  } while (AcceptOp(","));
  if (AcceptKw("FROM")) stmt->from = ParseFromList();
  if (AcceptKw("WHERE")) stmt->where = ParseExpr();
  SkipOption();
  return stmt;
}

StmtPtr Parser::ParseDelete() {
  ExpectKw("DELETE");
  auto stmt = std::make_unique<DeleteStmt>();
  AcceptKw("FROM");
  stmt->target = ObjectName();
  SkipTableHints();
  if (AcceptKw("FROM")) stmt->from = ParseFromList();
  if (AcceptKw("WHERE")) stmt->where = ParseExpr();
  SkipOption();
  return stmt;
}

StmtPtr Parser::ParseIf() {
  ExpectKw("IF");
  auto stmt = std::make_unique<IfStmt>();
  stmt->condition = ParseExpr();
  stmt->thenStmt = ParseStatement();
  while (IsOp(";")) Advance();
  if (AcceptKw("ELSE")) stmt->elseStmt = ParseStatement();
  return stmt;
}

StmtPtr Parser::ParseSet() {
  ExpectKw("SET");
  if (Peek().kind == TokenKind::Variable && !Peek().text.starts_with("@@")) {
    auto stmt = std::make_unique<SetVariableStmt>();
    stmt->slot = VariableSlot(Advance().text);
    ExpectOp("=");
    stmt->value = ParseExpr();
    return stmt;
  }
  if (AcceptKw("IDENTITY_INSERT")) {
    auto stmt = std::make_unique<SetIdentityInsertStmt>();
    stmt->table = ObjectName();
    if (AcceptKw("ON")) {
      stmt->on = true;
    } else if (AcceptKw("OFF")) {
      stmt->on = false;
    } else {
      Fail();
    }
    return stmt;
  }
  auto stmt = std::make_unique<SetOptionStmt>();
  if (AcceptKw("TRANSACTION")) {
    ExpectKw("ISOLATION");
    ExpectKw("LEVEL");
    stmt->option = "ISOLATION LEVEL";
    // READ UNCOMMITTED | READ COMMITTED | REPEATABLE READ | SERIALIZABLE | SNAPSHOT
    if (AcceptKw("READ")) {
      if (AcceptKw("UNCOMMITTED")) {
        stmt->value = "READ UNCOMMITTED";
      } else if (AcceptKw("COMMITTED")) {
        stmt->value = "READ COMMITTED";
      } else {
        Fail();
      }
    } else if (AcceptKw("REPEATABLE")) {
      ExpectKw("READ");
      stmt->value = "REPEATABLE READ";
    } else if (AcceptKw("SERIALIZABLE")) {
      stmt->value = "SERIALIZABLE";
    } else if (AcceptKw("SNAPSHOT")) {
      stmt->value = "SNAPSHOT";
    } else {
      Fail();
    }
    return stmt;
  }
  // SET NOCOUNT ON, SET ANSI_WARNINGS OFF, SET DATEFORMAT ymd, ...
  if (Peek().kind != TokenKind::Identifier) Fail();
  stmt->option = ToUpperAscii(Advance().text);
  if (Peek().kind == TokenKind::Identifier || Peek().kind == TokenKind::Number) Advance();
  else Fail();
  return stmt;
}

StmtPtr Parser::ParseCreate() {
  ExpectKw("CREATE");
  if (AcceptKw("TABLE")) return ParseCreateTable();
  if (IsKw("PROCEDURE") || IsKw("PROC")) return ParseCreateProcedure();
  if (AcceptKw("DATABASE")) {
    auto stmt = std::make_unique<CreateDatabaseStmt>();
    stmt->name = Name(true);
    return stmt;
  }
  if (AcceptKw("VIEW")) {
    uint32_t start = tokens_[pos_ - 2].offset;  // at CREATE
    auto stmt = std::make_unique<CreateViewStmt>();
    stmt->name = ObjectName();
    ExpectKw("AS");
    stmt->query = ParseQuery(true);
    const Token& last = tokens_[pos_ - 1];
    stmt->text = std::string(text_.substr(start, last.offset + last.text.size() - start));
    return stmt;
  }
  auto stmt = std::make_unique<CreateIndexStmt>();
  if (AcceptKw("UNIQUE")) stmt->unique = true;
  if (!AcceptKw("CLUSTERED")) AcceptKw("NONCLUSTERED");
  ExpectKw("INDEX");
  stmt->name = Name(true);
  ExpectKw("ON");
  stmt->table = ObjectName();
  ExpectOp("(");
  do {
    stmt->columns.push_back(Name(true));
    if (!AcceptKw("ASC")) AcceptKw("DESC");
  } while (AcceptOp(","));
  ExpectOp(")");
  SkipWithAndOn();
  return stmt;
}

StmtPtr Parser::ParseCreateProcedure() {
  uint32_t start = tokens_[pos_ > 0 ? pos_ - 1 : 0].offset;  // at CREATE
  Advance();
  auto stmt = std::make_unique<CreateProcedureStmt>();
  stmt->name = ObjectName();
  if (AcceptOp(";")) IntegerLiteral();  // procedure group number
  bool parenthesized = AcceptOp("(");
  while (Peek().kind == TokenKind::Variable) {
    ProcedureParam param;
    std::string_view name = Advance().text;
    param.name = std::string(name.substr(1));
    param.slot = VariableSlot(name);
    AcceptKw("AS");
    param.type = ParseType();
    variableTypes_[param.slot] = param.type;
    if (AcceptOp("=")) param.defaultValue = ParseUnary();
    if (AcceptKw("OUTPUT") || AcceptKw("OUT")) param.output = true;
    stmt->params.push_back(std::move(param));
    if (!AcceptOp(",")) break;
  }
  if (parenthesized) ExpectOp(")");
  if (IsKw("WITH")) {
    Advance();
    Name(true);
  }
  ExpectKw("AS");
  while (true) {
    while (IsOp(";")) Advance();
    if (Peek().kind == TokenKind::End || IsKw("GO")) break;
    stmt->body.push_back(ParseStatement());
  }
  stmt->text = std::string(text_.substr(start));
  return stmt;
}

void Parser::SkipWithAndOn() {
  if (IsKw("WITH") && IsOp("(", 1)) {
    Advance();
    SkipParenthesized();
  }
  if (IsKw("ON") && (IsName(1) || Peek(1).kind == TokenKind::QuotedIdentifier)) {
    Advance();
    Advance();
  }
}

void Parser::SkipParenthesized() {
  ExpectOp("(");
  int depth = 1;
  while (depth > 0) {
    if (Peek().kind == TokenKind::End) Fail();
    if (IsOp("(")) ++depth;
    if (IsOp(")")) --depth;
    Advance();
  }
}

SqlType Parser::ParseType() {
  std::string name = Name(true);
  if (EqualsNoCase(name, "DOUBLE")) AcceptKw("PRECISION");
  if (EqualsNoCase(name, "CHARACTER") || EqualsNoCase(name, "CHAR")) {
    if (AcceptKw("VARYING")) name = "VARCHAR";
  }
  int32_t a1 = 0, a2 = 0;
  bool h1 = false, h2 = false;
  if (AcceptOp("(")) {
    if (AcceptKw("MAX")) {
      a1 = -1;
      h1 = true;
    } else {
      a1 = static_cast<int32_t>(IntegerLiteral());
      h1 = true;
      if (AcceptOp(",")) {
        a2 = static_cast<int32_t>(IntegerLiteral());
        h2 = true;
      }
    }
    ExpectOp(")");
  }
  SqlType type = ParseTypeName(name, a1, a2, h1, h2);
  if (type.base == BaseType::Unknown) Fail();
  return type;
}

int64_t Parser::IntegerLiteral() {
  bool negative = AcceptOp("-");
  const Token& t = Peek();
  if (t.kind != TokenKind::Number) Fail();
  int64_t value = 0;
  auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), value);
  if (r.ec != std::errc() || r.ptr != t.text.data() + t.text.size()) Fail();
  Advance();
  return negative ? -value : value;
}

ColumnDef Parser::ParseColumnDef() {
  ColumnDef col;
  col.name = Name(true);
  col.type = ParseType();
  while (true) {
    if (AcceptKw("IDENTITY")) {
      col.identity = true;
      if (AcceptOp("(")) {
        col.identitySeed = IntegerLiteral();
        ExpectOp(",");
        col.identityIncrement = IntegerLiteral();
        ExpectOp(")");
      }
    } else if (IsKw("NOT") && IsKw("NULL", 1)) {
      Advance();
      Advance();
      col.notNull = true;
    } else if (AcceptKw("NULL")) {
      col.explicitNull = true;
    } else if (AcceptKw("CONSTRAINT")) {
      Name(true);
    } else if (AcceptKw("DEFAULT")) {
      col.defaultValue = ParseUnary();
    } else if (AcceptKw("PRIMARY")) {
      ExpectKw("KEY");
      if (!AcceptKw("CLUSTERED")) AcceptKw("NONCLUSTERED");
      col.primaryKey = true;
    } else if (AcceptKw("UNIQUE")) {
      if (!AcceptKw("CLUSTERED")) AcceptKw("NONCLUSTERED");
      col.unique = true;
    } else if (AcceptKw("COLLATE")) {
      Name(true);
    } else if (AcceptKw("REFERENCES")) {
      ObjectName();
      if (IsOp("(")) SkipParenthesized();
    } else if (AcceptKw("CHECK")) {
      SkipParenthesized();
    } else if (AcceptKw("ROWGUIDCOL")) {
    } else {
      break;
    }
  }
  return col;
}

std::vector<std::string> Parser::ParseNameList() {
  std::vector<std::string> names;
  ExpectOp("(");
  do {
    names.push_back(Name(true));
    if (!AcceptKw("ASC")) AcceptKw("DESC");
  } while (AcceptOp(","));
  ExpectOp(")");
  return names;
}

StmtPtr Parser::ParseCreateTable() {
  auto stmt = std::make_unique<CreateTableStmt>();
  stmt->table = ObjectName();
  ExpectOp("(");
  do {
    if (IsOp(")")) break;  // a trailing comma is tolerated
    if (AcceptKw("CONSTRAINT")) Name(true);
    if (AcceptKw("PRIMARY")) {
      ExpectKw("KEY");
      if (!AcceptKw("CLUSTERED")) AcceptKw("NONCLUSTERED");
      stmt->primaryKey = ParseNameList();
      SkipWithAndOn();
    } else if (AcceptKw("UNIQUE")) {
      if (!AcceptKw("CLUSTERED")) AcceptKw("NONCLUSTERED");
      stmt->uniques.push_back(ParseNameList());
      SkipWithAndOn();
    } else if (AcceptKw("FOREIGN")) {
      ExpectKw("KEY");
      ParseNameList();
      ExpectKw("REFERENCES");
      ObjectName();
      if (IsOp("(")) SkipParenthesized();
    } else if (AcceptKw("CHECK")) {
      SkipParenthesized();
    } else {
      stmt->columns.push_back(ParseColumnDef());
    }
  } while (AcceptOp(","));
  ExpectOp(")");
  SkipWithAndOn();
  return stmt;
}

StmtPtr Parser::ParseDrop() {
  ExpectKw("DROP");
  auto stmt = std::make_unique<DropStmt>();
  if (AcceptKw("TABLE")) {
    stmt->objectType = "TABLE";
  } else if (AcceptKw("VIEW")) {
    stmt->objectType = "VIEW";
  } else if (AcceptKw("INDEX")) {
    stmt->objectType = "INDEX";
  } else if (AcceptKw("PROCEDURE") || AcceptKw("PROC")) {
    stmt->objectType = "PROCEDURE";
  } else if (AcceptKw("DATABASE")) {
    stmt->objectType = "DATABASE";
  } else {
    Fail();
  }
  if (IsKw("IF") && IsKw("EXISTS", 1)) {
    Advance();
    Advance();
    stmt->ifExists = true;
  }
  do {
    if (stmt->objectType == "INDEX") {
      // DROP INDEX t.i or DROP INDEX i ON t
      std::string first = Name(true);
      if (AcceptOp(".")) {
        stmt->onTable = first;
        stmt->names.push_back(Name(true));
      } else {
        stmt->names.push_back(first);
        ExpectKw("ON");
        stmt->onTable = ObjectName();
      }
    } else if (stmt->objectType == "DATABASE") {
      stmt->names.push_back(Name(true));
    } else {
      stmt->names.push_back(ObjectName());
    }
  } while (AcceptOp(","));
  return stmt;
}

StmtPtr Parser::ParseAlter() {
  ExpectKw("ALTER");
  ExpectKw("TABLE");
  std::string table = ObjectName();
  if (AcceptKw("ADD")) {
    auto stmt = std::make_unique<AlterAddStmt>();
    stmt->table = table;
    do {
      AcceptKw("COLUMN");
      stmt->columns.push_back(ParseColumnDef());
    } while (AcceptOp(","));
    return stmt;
  }
  ExpectKw("DROP");
  auto stmt = std::make_unique<AlterDropColumnsStmt>();
  stmt->table = table;
  do {
    AcceptKw("COLUMN");
    stmt->columns.push_back(Name(true));
  } while (AcceptOp(","));
  return stmt;
}

StmtPtr Parser::ParseExec() {
  if (!AcceptKw("EXEC")) ExpectKw("EXECUTE");
  return ParseExecBody();
}

StmtPtr Parser::ParseExecBody() {
  auto stmt = std::make_unique<ExecStmt>();
  if (Peek().kind == TokenKind::Variable && IsOp("=", 1)) {
    // EXEC @ret = proc: the return value is not kept in a batch.
    Advance();
    Advance();
  }
  stmt->procedure = ObjectName();
  if (StartsExpression() || Peek().kind == TokenKind::Variable) {
    do {
      ExecArg arg;
      if (Peek().kind == TokenKind::Variable && IsOp("=", 1)) {
        arg.name = std::string(Advance().text);
        Advance();
      }
      arg.value = ParseExpr();
      if (AcceptKw("OUTPUT") || AcceptKw("OUT")) arg.output = true;
      stmt->args.push_back(std::move(arg));
    } while (AcceptOp(","));
  }
  return stmt;
}

void Parser::SkipTableHints() {
  if (IsKw("WITH") && IsOp("(", 1)) {
    Advance();
    SkipParenthesized();
  }
}

void Parser::SkipOption() {
  if (IsKw("OPTION") && IsOp("(", 1)) {
    Advance();
    SkipParenthesized();
  }
}

}  // namespace engine
