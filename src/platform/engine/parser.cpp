#include "platform/engine/parser.h"

#include <charconv>
#include <initializer_list>
#include <unordered_map>

#include "platform/engine/errors.h"
#include "platform/engine/tokenizer.h"

namespace engine {

namespace {

// Words that end an expression, a select item or a table source, so they are never taken
// as an implicit alias.
constexpr std::string_view kReserved[] = {
    "ADD", "ALL", "ALTER", "AND", "AS", "ASC", "BEGIN", "BETWEEN", "BY", "CASE", "CROSS",
    "CREATE", "DECLARE", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END",
    "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "FROM", "FULL", "GROUP", "HAVING", "IF", "IN",
    "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "LEFT", "LIKE", "NOT", "NULL", "ON",
    "OPTION", "OR", "ORDER", "OUTER", "RETURN", "RIGHT", "SELECT", "SET", "TABLE", "THEN",
    "TOP", "TRUNCATE", "UNION", "UPDATE", "VALUES", "WHEN", "WHERE", "WITH", "COMMIT",
    "ROLLBACK", "GO", "PRINT", "WHILE",
};

bool IsReservedWord(std::string_view word) {
  for (std::string_view r : kReserved) {
    if (EqualsIgnoreCase(word, r)) return true;
  }
  return false;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text), tokens_(Tokenize(text)) {}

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
  // A multi-part object name; keeps the last part. "tempdb..#x" gives "#x".
  std::string ObjectName() {
    std::string name = Name(true);
    while (IsOp(".")) {
      Advance();
      while (IsOp(".")) Advance();
      name = Name(true);
    }
    return name;
  }

  // ---- statements ----
  StmtPtr ParseStatement() {
    uint32_t offset = Peek().offset;
    StmtPtr stmt = ParseStatementInner();
    stmt->offset = offset;
    return stmt;
  }

  StmtPtr ParseStatementInner() {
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
    if (IsKw("BEGIN")) {
      if (IsKw("TRAN", 1) || IsKw("TRANSACTION", 1)) Fail();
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

  bool StartsExpression() const {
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

  StmtPtr ParseInsert() {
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

  StmtPtr ParseUpdate() {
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

  StmtPtr ParseDelete() {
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

  StmtPtr ParseIf() {
    ExpectKw("IF");
    auto stmt = std::make_unique<IfStmt>();
    stmt->condition = ParseExpr();
    stmt->thenStmt = ParseStatement();
    while (IsOp(";")) Advance();
    if (AcceptKw("ELSE")) stmt->elseStmt = ParseStatement();
    return stmt;
  }

  StmtPtr ParseSet() {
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
        if (!AcceptKw("UNCOMMITTED") && !AcceptKw("COMMITTED")) Fail();
      } else if (AcceptKw("REPEATABLE")) {
        ExpectKw("READ");
      } else if (!AcceptKw("SERIALIZABLE") && !AcceptKw("SNAPSHOT")) {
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

  StmtPtr ParseCreate() {
    ExpectKw("CREATE");
    if (AcceptKw("TABLE")) return ParseCreateTable();
    if (IsKw("PROCEDURE") || IsKw("PROC")) return ParseCreateProcedure();
    if (AcceptKw("DATABASE")) {
      auto stmt = std::make_unique<CreateDatabaseStmt>();
      stmt->name = Name(true);
      return stmt;
    }
    if (AcceptKw("VIEW")) {
      auto stmt = std::make_unique<CreateViewStmt>();
      stmt->name = ObjectName();
      ExpectKw("AS");
      stmt->query = ParseQuery(true);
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

  StmtPtr ParseCreateProcedure() {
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

  void SkipWithAndOn() {
    if (IsKw("WITH") && IsOp("(", 1)) {
      Advance();
      SkipParenthesized();
    }
    if (IsKw("ON") && (IsName(1) || Peek(1).kind == TokenKind::QuotedIdentifier)) {
      Advance();
      Advance();
    }
  }

  void SkipParenthesized() {
    ExpectOp("(");
    int depth = 1;
    while (depth > 0) {
      if (Peek().kind == TokenKind::End) Fail();
      if (IsOp("(")) ++depth;
      if (IsOp(")")) --depth;
      Advance();
    }
  }

  SqlType ParseType() {
    std::string name = Name(true);
    if (EqualsIgnoreCase(name, "DOUBLE")) AcceptKw("PRECISION");
    if (EqualsIgnoreCase(name, "CHARACTER") || EqualsIgnoreCase(name, "CHAR")) {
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

  int64_t IntegerLiteral() {
    bool negative = AcceptOp("-");
    const Token& t = Peek();
    if (t.kind != TokenKind::Number) Fail();
    int64_t value = 0;
    auto r = std::from_chars(t.text.data(), t.text.data() + t.text.size(), value);
    if (r.ec != std::errc() || r.ptr != t.text.data() + t.text.size()) Fail();
    Advance();
    return negative ? -value : value;
  }

  ColumnDef ParseColumnDef() {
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

  std::vector<std::string> ParseNameList() {
    std::vector<std::string> names;
    ExpectOp("(");
    do {
      names.push_back(Name(true));
      if (!AcceptKw("ASC")) AcceptKw("DESC");
    } while (AcceptOp(","));
    ExpectOp(")");
    return names;
  }

  StmtPtr ParseCreateTable() {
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

  StmtPtr ParseDrop() {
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
      } else {
        stmt->names.push_back(ObjectName());
      }
    } while (AcceptOp(","));
    return stmt;
  }

  StmtPtr ParseAlter() {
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

  StmtPtr ParseExec() {
    if (!AcceptKw("EXEC")) ExpectKw("EXECUTE");
    return ParseExecBody();
  }

  StmtPtr ParseExecBody() {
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

  void SkipTableHints() {
    if (IsKw("WITH") && IsOp("(", 1)) {
      Advance();
      SkipParenthesized();
    }
  }

  void SkipOption() {
    if (IsKw("OPTION") && IsOp("(", 1)) {
      Advance();
      SkipParenthesized();
    }
  }

  // ---- queries ----
  // `top`: ORDER BY and OPTION(...) may follow.
  std::unique_ptr<Query> ParseQuery(bool top) {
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

  std::unique_ptr<Query> ParseQueryTerm() {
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

  std::unique_ptr<SelectCore> ParseSelectCore() {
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

  SelectItem ParseSelectItem() {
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

  std::vector<TableRefPtr> ParseFromList() {
    std::vector<TableRefPtr> list;
    do {
      list.push_back(ParseTableSource());
    } while (AcceptOp(","));
    return list;
  }

  TableRefPtr ParseTableSource() {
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

  TableRefPtr ParseTablePrimary() {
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
    ref->name = ObjectName();
    if (AcceptKw("AS")) {
      ref->alias = Name(true);
    } else if (IsName()) {
      ref->alias = Name();
    }
    SkipTableHints();
    return ref;
  }

  // ---- expressions ----
  ExprPtr Make(ExprKind kind, std::string text = {}) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->text = std::move(text);
    return e;
  }

  ExprPtr Binary(std::string op, ExprPtr a, ExprPtr b) {
    auto e = Make(ExprKind::BinaryOp, std::move(op));
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    return e;
  }

  ExprPtr ParseExpr() { return ParseOr(); }

  ExprPtr ParseOr() {
    ExprPtr left = ParseAnd();
    while (AcceptKw("OR")) left = Binary("OR", std::move(left), ParseAnd());
    return left;
  }

  ExprPtr ParseAnd() {
    ExprPtr left = ParseNot();
    while (AcceptKw("AND")) left = Binary("AND", std::move(left), ParseNot());
    return left;
  }

  ExprPtr ParseNot() {
    if (IsKw("NOT") && !IsKw("EXISTS", 1)) {
      Advance();
      auto e = Make(ExprKind::Unary, "NOT");
      e->args.push_back(ParseNot());
      return e;
    }
    return ParsePredicate();
  }

  ExprPtr ParsePredicate() {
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

  ExprPtr ParseAdditive() {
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

  ExprPtr ParseMultiplicative() {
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

  ExprPtr ParseUnary() {
    const Token& t = Peek();
    if (t.kind == TokenKind::Operator && (t.text == "-" || t.text == "+" || t.text == "~")) {
      std::string op(t.text);
      Advance();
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

  ExprPtr ParsePrimary() {
    const Token& t = Peek();
    switch (t.kind) {
      case TokenKind::Number: {
        Advance();
        bool isInteger = t.text.find_first_of(".eE") == std::string_view::npos;
        return Make(isInteger ? ExprKind::Integer : ExprKind::Float, std::string(t.text));
      }
      case TokenKind::String: {
        Advance();
        return Make(ExprKind::String, t.value);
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
  bool LooksLikeQuery() const {
    size_t i = 0;
    while (IsOp("(", i)) ++i;
    return IsKw("SELECT", i);
  }

  ExprPtr ParseNameExpr() {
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

  ExprPtr ParseFunction(const std::string& name) {
    if (EqualsIgnoreCase(name, "SCOPE_IDENTITY") && IsOp(")", 1)) {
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

  ExprPtr ParseCase() {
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
  int parameterCount_ = 0;
  std::unordered_map<std::string, int> variables_;
};

}  // namespace

Batch ParseBatch(std::string_view text) {
  Parser parser(text);
  return parser.ParseAll();
}

}  // namespace engine
