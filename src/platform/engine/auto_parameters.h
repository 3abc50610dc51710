// Auto-parameterisation: batch texts that differ only in their literals share one translation.
//
// A batch's shape is its token sequence with every number and quoted text replaced by its
// class. The class keeps what the translation reads of a literal: for an integer its digit
// count and whether it (or its negation) fits an int or a bigint; for a decimal without an
// exponent its digits before and after the point; for a text only whether it is national
// (N'...'). Other literals (exponents, binaries) are their own class.
//
// After parsing, the literals in these places are lifted into parameters:
//   - a value of INSERT ... VALUES and of UPDATE ... SET, when the value is just the literal;
//   - one side of a comparison (= <> < > <= >=) whose other side is a column, and the items
//     of an IN list and the bounds of BETWEEN whose subject is a column, outside of select
//     lists (an unnamed result column is named by its expression's text);
//   - an integer or text given to a procedure by EXEC (also INSERT ... EXEC), when it is not
//     an OUTPUT argument: it reaches the procedure as the value it is.
// Their translation then depends only on their class (writes to decimal and date columns,
// comparisons with integer and date columns keep their conversions and errors), and each
// execution binds (or passes) the values of its own text. Literals anywhere else (select lists, function
// arguments, LIKE patterns, TOP, type lengths, definitions of views and procedures) stay in
// the translation, and the cache keys on their values (InlineKey). Integers beyond bigint and
// decimals of more than 15 digits are never lifted, so every lifted value binds exactly as
// SQLite would read it from the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ast.h"
#include "platform/engine/tokenizer.h"
#include "platform/automation/variant.h"

namespace engine {

// A literal lifted into a parameter: where its value is in the text.
struct LiftedLiteral {
  int32_t token = -1;  // index in the batch's tokens
  ExprKind kind = ExprKind::Null;  // Integer, Float or String
  bool negative = false;  // a minus before the number belongs to the literal
};

// Whether a literal of a parsed batch was lifted into a parameter: its value is then the text's
// own (the batch's literal slot paramIndex), not the one the Program was parsed from.
inline bool IsLiftedLiteral(const Expr& e) {
  return e.paramIndex >= 0 && (e.kind == ExprKind::Integer || e.kind == ExprKind::Float || e.kind == ExprKind::String);
}

// Literal slots a batch may lift; the rest stay in the translation.
inline constexpr size_t kMaxLiftedLiterals = 200;

// Appends the shape of a tokenized batch (see above) to `key`. `sessionId` is part of it when
// the batch names a # table, whose translation is the session's own; `sessionBound` tells
// whether it does.
void AppendShapeKey(std::string& key, const std::vector<Token>& tokens, int sessionId, bool& sessionBound);

// Lifts the literals of a parsed batch (see above): sets their paramIndex to their slot and
// batch.literalCount, and returns them by slot.
std::vector<LiftedLiteral> LiftLiterals(Batch& batch, const std::vector<Token>& tokens);

// Which literal tokens of the batch were lifted: one entry per number or text token, in order.
std::vector<bool> LiftedMask(const std::vector<Token>& tokens, const std::vector<LiftedLiteral>& lifted);

// The values of the literals that stay in the translation, appended to a shape key: texts of
// one shape whose InlineKey is equal translate alike.
void AppendInlineKey(std::string& key, const std::vector<Token>& tokens, const std::vector<bool>& mask);

// A number or quoted text of a batch as QuickShapeKey finds it: where its token lies.
struct LiteralSpan {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// The shape of a batch without tokenizing it, appended to `key`: the text as it stands, with
// each number and quoted text replaced by its class (as in AppendShapeKey) and `spans` holding
// their places. Literals begin and end where the tokenizer's do; texts that differ in blanks
// or comments have different keys. False when the text holds what only the tokenizer judges
// (an unterminated quote or comment, a control character).
bool AppendQuickShapeKey(std::string& key, std::string_view text, int sessionId, std::vector<LiteralSpan>& spans);

// The value of a lifted literal of the text at `span`.
automation::Variant SpanValue(std::string_view text, const LiteralSpan& span, const LiftedLiteral& literal);

// The values to bind for the lifted literals of a text of the batch's shape.
std::vector<automation::Variant> LiftedValues(const std::vector<Token>& tokens,
                                              const std::vector<LiftedLiteral>& lifted);

}  // namespace engine
