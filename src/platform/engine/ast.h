// Syntax tree of Transact-SQL batches, as the parser builds it and the generator reads it.
//
// Names keep the spelling of the batch (case is not folded). A table name keeps only its last
// part ("dbo.t" and "tempdb..#t" name t and #t). `?` markers carry their batch-wide position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/sql_type.h"

namespace engine {

struct Query;
struct Stmt;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;

enum class ExprKind {
  Null,
  Integer,    // text: the digits
  Float,      // text: the number as written
  String,     // text: the decoded value
  Binary,     // text: the hex digits without 0x
  Param,      // paramIndex: 0-based position in the batch
  Column,     // text: column name; qualifier: the table or alias ("" when none)
  Star,       // qualifier as for Column
  Variable,   // text: @name; paramIndex: the variable's slot in its batch or procedure; type:
              // as declared before this use (Unknown when not)
  SessionValue,  // text: "@@IDENTITY", "@@ROWCOUNT", "@@TRANCOUNT", "@@SPID" (also SCOPE_IDENTITY())
  Unary,      // text: "-", "+", "~", "NOT"; args[0]
  BinaryOp,   // text: operator ("+", "=", "AND", ...); args[0], args[1]
  Function,   // text: upper-case name; args; distinct; star for COUNT(*)
  Case,       // args[0] operand (may be null), then WHEN/THEN pairs; elseExpr
  Cast,       // args[0]; type; (CONVERT style ignored)
  Subquery,   // query
  Exists,     // query; negated
  In,         // args[0] tested; args[1..] list, or query; negated
  Between,    // args[0] BETWEEN args[1] AND args[2]; negated
  Like,       // args[0] LIKE args[1] [ESCAPE args[2]]; negated
  IsNull,     // args[0] IS [NOT] NULL; negated
};

struct Expr {
  ExprKind kind = ExprKind::Null;
  std::string text;
  std::string qualifier;
  int paramIndex = -1;
  bool negated = false;
  bool distinct = false;
  bool star = false;
  std::vector<ExprPtr> args;
  ExprPtr elseExpr;
  std::unique_ptr<Query> query;
  SqlType type;
  int height = 0;  // levels of the expression tree from here down; 0 until the parser needs it
  // Number and string literals: the index of their token in the batch. A literal whose
  // paramIndex is >= 0 was lifted into a parameter (auto_parameters.h): it is bound as the
  // batch's literal slot paramIndex, and its text only tells its class.
  int32_t token = -1;
};

struct SelectItem {
  ExprPtr expr;        // a Star expression for * and t.*
  std::string alias;   // from "expr AS a", "expr a" or "a = expr"
  int assignSlot = -1; // SELECT @v = expr: the variable's slot
};

enum class JoinType { Inner, Left, Right, Full, Cross };

struct TableRef {
  enum class Kind { Table, Derived, Join } kind = Kind::Table;
  std::string name;    // Table: the last part of the name; "sys.databases" for that view
  std::string alias;
  std::unique_ptr<Query> derived;
  // Join
  JoinType joinType = JoinType::Inner;
  std::unique_ptr<TableRef> left, right;
  ExprPtr on;
};
using TableRefPtr = std::unique_ptr<TableRef>;

struct SelectCore {
  bool distinct = false;
  ExprPtr top;
  bool topPercent = false;
  std::vector<SelectItem> items;
  std::string into;                 // SELECT ... INTO name
  std::vector<TableRefPtr> from;    // comma-separated sources
  ExprPtr where;
  std::vector<ExprPtr> groupBy;
  ExprPtr having;
};

struct OrderItem {
  ExprPtr expr;
  bool descending = false;
};

// A query expression: one SELECT, or two joined by UNION [ALL] / EXCEPT / INTERSECT.
struct Query {
  std::unique_ptr<SelectCore> core;
  std::unique_ptr<Query> left, right;
  std::string setOp;                // "UNION", "UNION ALL", "EXCEPT", "INTERSECT"
  std::vector<OrderItem> orderBy;
  // The leftmost SELECT, which names the columns and may hold INTO.
  SelectCore& First() { return core ? *core : left->First(); }
  const SelectCore& First() const { return core ? *core : left->First(); }
};

struct ColumnDef {
  std::string name;
  SqlType type;
  bool notNull = false;
  bool explicitNull = false;
  bool primaryKey = false;
  bool unique = false;
  bool identity = false;
  int64_t identitySeed = 1;
  int64_t identityIncrement = 1;
  ExprPtr defaultValue;
};

enum class StmtKind {
  Select, Insert, Update, Delete, Truncate, CreateTable, CreateIndex, CreateView, Drop,
  AlterAdd, AlterDropColumns, SetIdentityInsert, SetOption, If, Block, Exec, Return, CreateDatabase,
  Declare, SetVariable, While, CreateProcedure, Transaction, UserOptions,
};

struct Stmt {
  explicit Stmt(StmtKind k) : kind(k) {}
  virtual ~Stmt() = default;
  StmtKind kind;
  uint32_t offset = 0;  // position in the batch, for messages
  // Index of its first token in the batch's tokens. Texts of one shape share a Program but not
  // their offsets, so the line of an error is found through the token.
  uint32_t token = 0;
};

struct SelectStmt : Stmt {
  SelectStmt() : Stmt(StmtKind::Select) {}
  std::unique_ptr<Query> query;
};

struct InsertStmt : Stmt {
  InsertStmt() : Stmt(StmtKind::Insert) {}
  std::string table;
  std::vector<std::string> columns;
  std::vector<std::vector<ExprPtr>> values;  // VALUES rows
  std::unique_ptr<Query> query;              // INSERT ... SELECT
  bool defaultValues = false;
  std::unique_ptr<struct ExecStmt> exec;     // INSERT ... EXEC
};

struct Assignment {
  std::string column;
  ExprPtr value;
};

struct UpdateStmt : Stmt {
  UpdateStmt() : Stmt(StmtKind::Update) {}
  std::string target;  // table name or alias in FROM
  std::vector<Assignment> assignments;
  std::vector<TableRefPtr> from;
  ExprPtr where;
};

struct DeleteStmt : Stmt {
  DeleteStmt() : Stmt(StmtKind::Delete) {}
  std::string target;
  std::vector<TableRefPtr> from;
  ExprPtr where;
};

struct TruncateStmt : Stmt {
  TruncateStmt() : Stmt(StmtKind::Truncate) {}
  std::string table;
};

struct CreateTableStmt : Stmt {
  CreateTableStmt() : Stmt(StmtKind::CreateTable) {}
  std::string table;
  std::vector<ColumnDef> columns;
  std::vector<std::string> primaryKey;
  std::vector<std::vector<std::string>> uniques;
};

struct CreateIndexStmt : Stmt {
  CreateIndexStmt() : Stmt(StmtKind::CreateIndex) {}
  std::string name;
  std::string table;
  bool unique = false;
  std::vector<std::string> columns;
};

struct CreateViewStmt : Stmt {
  CreateViewStmt() : Stmt(StmtKind::CreateView) {}
  std::string name;
  std::unique_ptr<Query> query;
  std::string text;  // the statement as written, from CREATE to the query's end
};

struct DropStmt : Stmt {
  DropStmt() : Stmt(StmtKind::Drop) {}
  std::string objectType;  // "TABLE", "VIEW", "INDEX", "PROCEDURE", "DATABASE"
  std::vector<std::string> names;
  std::string onTable;     // DROP INDEX i ON t / DROP INDEX t.i
  bool ifExists = false;
};

struct AlterAddStmt : Stmt {
  AlterAddStmt() : Stmt(StmtKind::AlterAdd) {}
  std::string table;
  std::vector<ColumnDef> columns;
};

struct AlterDropColumnsStmt : Stmt {
  AlterDropColumnsStmt() : Stmt(StmtKind::AlterDropColumns) {}
  std::string table;
  std::vector<std::string> columns;
};

struct SetIdentityInsertStmt : Stmt {
  SetIdentityInsertStmt() : Stmt(StmtKind::SetIdentityInsert) {}
  std::string table;
  bool on = false;
};

// SET NOCOUNT, SET ANSI_... : accepted and without effect. SET TRANSACTION ISOLATION LEVEL
// (option "ISOLATION LEVEL", value "READ UNCOMMITTED", "READ COMMITTED", "REPEATABLE READ",
// "SERIALIZABLE" or "SNAPSHOT") is kept by the session, which sys.dm_exec_sessions shows.
struct SetOptionStmt : Stmt {
  SetOptionStmt() : Stmt(StmtKind::SetOption) {}
  std::string option;
  std::string value;
};

// DBCC USEROPTIONS [WITH NO_INFOMSGS]: the session's SET options as rows of (Set Option, Value).
struct UserOptionsStmt : Stmt {
  UserOptionsStmt() : Stmt(StmtKind::UserOptions) {}
};

// BEGIN TRAN[SACTION] [name], COMMIT [TRAN[SACTION] | WORK] [name], ROLLBACK [...] [name].
struct TransactionStmt : Stmt {
  enum class Action { Begin, Commit, Rollback };
  TransactionStmt() : Stmt(StmtKind::Transaction) {}
  Action action = Action::Begin;
  std::string name;
};

struct IfStmt : Stmt {
  IfStmt() : Stmt(StmtKind::If) {}
  ExprPtr condition;
  StmtPtr thenStmt;
  StmtPtr elseStmt;
};

struct BlockStmt : Stmt {
  BlockStmt() : Stmt(StmtKind::Block) {}
  std::vector<StmtPtr> statements;
};

struct ExecArg {
  std::string name;  // @name, or empty for positional
  ExprPtr value;
  bool output = false;
};

struct ExecStmt : Stmt {
  ExecStmt() : Stmt(StmtKind::Exec) {}
  std::string procedure;
  std::vector<ExecArg> args;
};

struct ReturnStmt : Stmt {
  ReturnStmt() : Stmt(StmtKind::Return) {}
  ExprPtr value;
};

struct CreateDatabaseStmt : Stmt {
  CreateDatabaseStmt() : Stmt(StmtKind::CreateDatabase) {}
  std::string name;
};

struct DeclareStmt : Stmt {
  DeclareStmt() : Stmt(StmtKind::Declare) {}
  struct Variable {
    int slot = 0;
    SqlType type;
    ExprPtr value;
  };
  std::vector<Variable> variables;
};

struct SetVariableStmt : Stmt {
  SetVariableStmt() : Stmt(StmtKind::SetVariable) {}
  int slot = 0;
  ExprPtr value;
};

struct WhileStmt : Stmt {
  WhileStmt() : Stmt(StmtKind::While) {}
  ExprPtr condition;
  StmtPtr body;
};

struct ProcedureParam {
  std::string name;  // without '@'
  int slot = 0;
  SqlType type;
  ExprPtr defaultValue;
  bool output = false;
};

// CREATE PROCEDURE: the definition text is stored; a call parses it again.
struct CreateProcedureStmt : Stmt {
  CreateProcedureStmt() : Stmt(StmtKind::CreateProcedure) {}
  std::string name;
  std::vector<ProcedureParam> params;
  std::vector<StmtPtr> body;
  std::string text;
};

struct Batch {
  std::vector<StmtPtr> statements;
  int parameterCount = 0;  // `?` markers
  int variableCount = 0;   // distinct @variables (procedure parameters first)
  int literalCount = 0;    // literals lifted into parameters (auto_parameters.h)
};

}  // namespace engine
