// Tokenizer, parser and generator: the cases where translation goes wrong silently.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/parser.h"
#include "platform/engine/tokenizer.h"

namespace engine {
namespace {

// Renders each token before End as kind:text, joined by spaces. Quoted identifiers and strings
// show the unescaped value rather than the raw text, and national strings get the nstr prefix. A
// case string therefore pins down both how the text is split and how it is unescaped.
std::string Kinds(std::string_view sql) {
  std::string out;
  for (const Token& t : Tokenize(sql)) {
    if (t.kind == TokenKind::End) break;
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokenKind::Identifier: out += "id:" + std::string(t.text); break;
      case TokenKind::QuotedIdentifier: out += "qid:" + t.value; break;
      case TokenKind::Variable: out += "var:" + std::string(t.text); break;
      case TokenKind::String: out += (t.national ? "nstr:" : "str:") + t.value; break;
      case TokenKind::Number: out += "num:" + std::string(t.text); break;
      case TokenKind::Binary: out += "bin:" + std::string(t.text); break;
      case TokenKind::Parameter: out += "?"; break;
      case TokenKind::Operator: out += "op:" + std::string(t.text); break;
      case TokenKind::End: break;
    }
  }
  return out;
}

TEST(TokenizerTest, Tokens) {
  struct Case {
    const char* sql;
    const char* tokens;
  };
  // A number stops where letters begin, so 5And splits into 5 and And, and 2E has no exponent
  // digits, leaving E as a separate identifier. Doubled closing brackets and doubled quotes are
  // escapes inside quoted identifiers. tempdb..#x becomes four tokens: tempdb, two dots and #x.
  // Markers inside a line comment or nested block comments do not become parameters.
  const Case cases[] = {
      {"FInvoiceID = 5And FRP =0", "id:FInvoiceID op:= num:5 id:And id:FRP op:= num:0"},
      {"x=1.5e3 y=2E z=.5", "id:x op:= num:1.5e3 id:y op:= num:2 id:E id:z op:= num:.5"},
      {"'it''s' N'\xe4\xb8\xad' ''", "str:it's nstr:\xe4\xb8\xad str:"},
      {"[VCH Entry]] count] \"q\"\"x\" #tmp ##glob tempdb..#x", "qid:VCH Entry] count qid:q\"x id:#tmp id:##glob id:tempdb op:. op:. id:#x"},
      {"a<>b a!=b a<=b a>=b !<", "id:a op:<> id:b id:a op:!= id:b id:a op:<= id:b id:a op:>= id:b op:!<"},
      {"0x00FF ? @v @@IDENTITY", "bin:0x00FF ? var:@v var:@@IDENTITY"},
      {"a -- comment ?\n/* ? /* nested */ ? */ b", "id:a id:b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Kinds(c.sql), c.tokens) << c.sql;
}

TEST(TokenizerTest, UnterminatedTextIsASyntaxError) {
  // A string, bracketed identifier or block comment left open at the end of the text raises native
  // error 102.
  for (const char* sql : {"select 'abc", "select [abc", "select /* x"}) {
    try {
      Tokenize(sql);
      ADD_FAILURE() << sql;
    } catch (const Error& e) {
      EXPECT_EQ(e.NativeError(), 102) << sql;
    }
  }
}

TEST(ParserTest, StatementsFollowEachOtherWithoutSeparators) {
  // No semicolons separate the statements, the mixed-case ElSE still pairs with the IF, and
  // VALUES(1)INSERT is split without whitespace.
  Batch batch = ParseBatch(
      "Set Identity_Insert T ON IF (Select a From T Where a = ?) IS NULL Insert T (a) Values(?) "
      "ElSE Update T Set b = ? Where a = ? Set Identity_Insert T OFF "
      "INSERT INTO #x (ItemID) VALUES(1)INSERT INTO #x (ItemID) VALUES(2)");
  ASSERT_EQ(batch.statements.size(), 5u);
  EXPECT_EQ(batch.statements[0]->kind, StmtKind::SetIdentityInsert);
  EXPECT_EQ(batch.statements[1]->kind, StmtKind::If);
  const auto& ifStmt = static_cast<const IfStmt&>(*batch.statements[1]);
  EXPECT_EQ(ifStmt.thenStmt->kind, StmtKind::Insert);
  ASSERT_TRUE(ifStmt.elseStmt);
  EXPECT_EQ(ifStmt.elseStmt->kind, StmtKind::Update);
  EXPECT_EQ(batch.statements[2]->kind, StmtKind::SetIdentityInsert);
  // The four markers are one in the IF condition, one in the INSERT and two in the UPDATE.
  EXPECT_EQ(batch.parameterCount, 4);
  // Markers are numbered in text order across the condition and both branches.
  const auto& update = static_cast<const UpdateStmt&>(*ifStmt.elseStmt);
  // Counting from zero makes the UPDATE's assignment marker the third one, index 2.
  EXPECT_EQ(update.assignments[0].value->paramIndex, 2);
}

TEST(ParserTest, PrecedenceFollowsSqlServer) {
  // `&` binds like `+`, tighter than `=`; NOT binds looser than IS NULL.
  Batch batch = ParseBatch("SELECT 1 WHERE Substring(x,4,1) & 2=0 AND NOT (select 1) IS NULL OR a + b * c = d");
  const auto& core = static_cast<const SelectStmt&>(*batch.statements[0]).query->First();
  const Expr& where = *core.where;
  ASSERT_EQ(where.text, "OR");
  const Expr& andExpr = *where.args[0];
  ASSERT_EQ(andExpr.text, "AND");
  EXPECT_EQ(andExpr.args[0]->text, "=");
  EXPECT_EQ(andExpr.args[0]->args[0]->text, "&");
  EXPECT_EQ(andExpr.args[1]->kind, ExprKind::Unary);
  EXPECT_EQ(andExpr.args[1]->args[0]->kind, ExprKind::IsNull);
  // The right arm of OR is the = comparison, whose left operand is the sum with the product nested
  // under it.
  const Expr& sum = *where.args[1]->args[0];
  EXPECT_EQ(sum.text, "+");
  EXPECT_EQ(sum.args[1]->text, "*");
}

TEST(ParserTest, SyntaxErrorsNameTheToken) {
  struct Case {
    const char* sql;
    const char* message;
  };
  // Each message names the token where parsing stopped: the dangling WHERE, the = where a column
  // belongs, the last 1 before the missing parenthesis, and c, which follows the alias b.
  const Case cases[] = {
      {"SELECT * FROM t WHERE", "Incorrect syntax near 'WHERE'."},
      {"UPDATE t SET = 1", "Incorrect syntax near '='."},
      {"INSERT INTO t (a) VALUES (1", "Incorrect syntax near '1'."},
      {"SELECT a b c FROM t", "Incorrect syntax near 'c'."},
  };
  for (const Case& c : cases) {
    try {
      ParseBatch(c.sql);
      ADD_FAILURE() << c.sql;
    } catch (const Error& e) {
      EXPECT_EQ(e.NativeError(), 102) << c.sql;
      EXPECT_STREQ(e.what(), c.message) << c.sql;
    }
  }
}

}  // namespace
}  // namespace engine
