// Operators and their operands: comparisons (texts without regard to case, texts meeting
// integers converted, dates brought to their stored form) and arithmetic (`+` on texts and
// numbers, int and bigint range checks, exact decimals).
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/engine/function_table.h"
#include "platform/engine/functions.h"
#include "platform/engine/generator.h"

namespace engine {

namespace {

ValueKind KindOf(const Expr& e) {
  switch (e.kind) {
    case ExprKind::Integer:
    case ExprKind::Float:
      return ValueKind::Number;
    case ExprKind::String:
      return ValueKind::Text;
    case ExprKind::Cast:
      return e.type.IsText() ? ValueKind::Text : e.type.IsNumber() ? ValueKind::Number : ValueKind::Unknown;
    case ExprKind::Unary:
      return e.text == "NOT" ? ValueKind::Unknown : ValueKind::Number;
    case ExprKind::BinaryOp: {
      const std::string& op = e.text;
      if (op == "+") {
        ValueKind a = KindOf(*e.args[0]);
        ValueKind b = KindOf(*e.args[1]);
        if (a == b) return a;
        return ValueKind::Unknown;
      }
      if (op == "-" || op == "*" || op == "/" || op == "%" || op == "&" || op == "|" || op == "^") {
        return ValueKind::Number;
      }
      return ValueKind::Unknown;
    }
    case ExprKind::Function: {
      const BuiltinFunction* f = FindBuiltinFunction(e.text);
      return f ? f->kind : ValueKind::Unknown;
    }
    default:
      return ValueKind::Unknown;
  }
}

}  // namespace

void Generator::GenComparand(const Expr& expr, const Expr* partner, std::string& out) {
  // A column of known type compares by its own collation (text columns are declared NOCASE),
  // and an explicit collation there would keep SQLite from using an index on it. Only when
  // neither side is such a column does the left side get NOCASE.
  auto typedColumn = [&](const Expr& x) {
    return x.kind == ExprKind::Column && TypeIn(x, scope_).base != BaseType::Unknown;
  };
  bool noCase = expr.kind != ExprKind::Integer && expr.kind != ExprKind::Float && expr.kind != ExprKind::Null &&
                expr.kind != ExprKind::String &&  // literals carry NOCASE already
                !typedColumn(expr) && !(partner && typedColumn(*partner));
  if (!noCase) {
    GenExpr(expr, out);
    return;
  }
  bool simple = expr.kind == ExprKind::Column || expr.kind == ExprKind::Param || expr.kind == ExprKind::String ||
                expr.kind == ExprKind::Function || expr.kind == ExprKind::Subquery;
  if (!simple) out += '(';
  GenExpr(expr, out);
  if (!simple) out += ')';
  out += " COLLATE NOCASE";
}

bool Generator::IsIntRanked(const Expr& expr) {
  if (expr.kind == ExprKind::Integer) return IsIntLiteral(expr.text);
  BaseType base = TypeIn(expr, scope_).base;
  return base == BaseType::Int || base == BaseType::SmallInt || base == BaseType::TinyInt;
}

bool Generator::IsTextTyped(const Expr& expr) {
  ValueKind kind = KindOf(expr);
  if (kind != ValueKind::Unknown) return kind == ValueKind::Text;
  return TypeIn(expr, scope_).IsText();
}

bool Generator::IsIntegerTyped(const Expr& expr) {
  const Expr* n = &expr;
  if (n->kind == ExprKind::Unary && n->text == "-") n = n->args[0].get();
  return n->kind == ExprKind::Integer || TypeIn(*n, scope_).IsInteger();
}

bool Generator::IsTextAgainstInteger(const Expr& text, const Expr& number) {
  return IsTextTyped(text) && IsIntegerTyped(number);
}

void Generator::GenAsInteger(const Expr& expr, bool convert, std::string& out) {
  if (convert) out += "__to_int(";
  GenExpr(expr, out);
  if (convert) out += ')';
}

bool Generator::IsDateTyped(const Expr& expr) {
  if (expr.kind != ExprKind::Column && expr.kind != ExprKind::Function && expr.kind != ExprKind::Cast) return false;
  return TypeIn(expr, scope_).IsDateTime();
}

void Generator::GenDateOperand(const Expr& expr, std::string& out) {
  std::string canonical;
  if (expr.kind == ExprKind::String && IsLifted(expr)) {
    // Bound in date form, or 241 raised when it reads as no date (BindLiteral); texts
    // compare alike under either collation here, as a date's text has no letters.
    dateLiterals_.push_back(expr.paramIndex);
    GenLiftedMarker(expr, out);
  } else if (expr.kind == ExprKind::String && CanonicalDateText(expr.text, canonical)) {
    AppendStringLiteral(out, canonical);
  } else if (expr.kind == ExprKind::Param || expr.kind == ExprKind::Variable || IsTextTyped(expr)) {
    // datetime ranks above the texts: any other text converts to it, raising 241 when it
    // reads as no date, rather than comparing as a text.
    out += "__dt(";
    GenExpr(expr, out);
    out += ')';
  } else {
    GenExpr(expr, out);
  }
}

void Generator::GenBinaryOp(const Expr& e, std::string& out) {
  const std::string& op = e.text;
  if (op == "AND" || op == "OR") {
    GenLogicalRun(e, out);
    return;
  }
  if (GenIntegerChain(e, out)) return;
  const Expr& a = *e.args[0];
  const Expr& b = *e.args[1];
  if (op == "+") {
    ValueKind ka = KindOf(a), kb = KindOf(b);
    if (ka == ValueKind::Unknown || kb == ValueKind::Unknown) {
      // Column types from the FROM sources in scope settle most cases at translation time.
      auto kindIn = [&](const Expr& x, ValueKind known) {
        if (known != ValueKind::Unknown) return known;
        SqlType t = TypeIn(x, scope_);
        return t.IsText() ? ValueKind::Text : t.IsNumber() ? ValueKind::Number : ValueKind::Unknown;
      };
      ka = kindIn(a, ka);
      kb = kindIn(b, kb);
    }
    if (ka == ValueKind::Text && kb == ValueKind::Text) {
      GenPair("(", a, " || ", b, ")", out);
    } else if (TypeIn(a, scope_).IsInteger() && TypeIn(b, scope_).IsInteger()) {
      // Beyond the range of the result type (int, else bigint) the sum overflows (8115).
      GenPair(IsIntRanked(a) && IsIntRanked(b) ? "__int(" : "__bigint(", a, " + ", b, ")", out);
    } else {
      GenPair("__plus(", a, ", ", b, ")", out);
    }
    return;
  }
  if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
    // Dates are stored in one text form: a date written another way is brought to it.
    bool aDate = IsDateTyped(a), bDate = IsDateTyped(b);
    // A text meeting an integer converts to it (int ranks above varchar), raising 245 when
    // it is not a number. Only the text side is wrapped, so an integer column keeps its index.
    if (!aDate && !bDate) {
      bool aText = IsTextAgainstInteger(a, b), bText = !aText && IsTextAgainstInteger(b, a);
      if (aText || bText) {
        const std::string middle = (aText ? ") " : " ") + op + (bText ? " __to_int(" : " ");
        GenPair(aText ? "(__to_int(" : "(", a, middle, b, bText ? "))" : ")", out);
        return;
      }
    }
    out += '(';
    if (bDate && !aDate) {
      GenDateOperand(a, out);
    } else {
      GenComparand(a, &b, out);
    }
    out += ' ';
    out += op;
    out += ' ';
    if (aDate && !bDate) {
      GenDateOperand(b, out);
    } else {
      GenExpr(b, out);
    }
    out += ')';
    return;
  }
  if (op == "-" || op == "*" || op == "/" || op == "%") {
    // Integers need no decimal care: SQLite's own - and * serve them. Division keeps the
    // function for its divide-by-zero error unless the divisor is a non-zero literal.
    auto integral = [&](const Expr& x) { return TypeIn(x, scope_).IsInteger(); };
    bool plain = (op == "-" || op == "*") ? integral(a) && integral(b)
                                          : integral(a) && b.kind == ExprKind::Integer &&
                                                std::strtoll(b.text.c_str(), nullptr, 10) != 0;
    if (!plain) {
      GenPair(op == "-" ? "__minus(" : op == "*" ? "__mul(" : op == "/" ? "__div(" : "__mod(", a,
              ", ", b, ")", out);
      return;
    }
    if (op == "-" || op == "*") {
      // A result beyond the range of the result type (int, else bigint) overflows (8115).
      GenPair(IsIntRanked(a) && IsIntRanked(b) ? "__int(" : "__bigint(", a, " " + op + " ", b, ")",
              out);
      return;
    }
  }
  if (op == "^") {
    // a XOR b as (a | b) - (a & b).
    GenPair("((", a, " | ", b, ") - (", out);
    GenPair("", a, " & ", b, "))", out);
    return;
  }
  GenPair("(", a, " " + op + " ", b, ")", out);
}

void Generator::GenPair(std::string_view open, const Expr& a, std::string_view middle, const Expr& b,
                        std::string_view close, std::string& out) {
  out += open;
  GenExpr(a, out);
  out += middle;
  GenExpr(b, out);
  out += close;
}

// Operands of a run of one of AND / OR, written flat: a parenthesised group for every step
// would exhaust SQLite's parser stack long before SQL Server's limits. Both operators are
// associative, so runs nested by parentheses join the run too.
void Generator::GenLogicalRun(const Expr& e, std::string& out) {
  const std::string& op = e.text;
  std::vector<const Expr*> pending{&e};
  bool first = true;
  out += '(';
  while (!pending.empty()) {
    const Expr* x = pending.back();
    pending.pop_back();
    if (x->kind == ExprKind::BinaryOp && x->text == op) {
      pending.push_back(x->args[1].get());
      pending.push_back(x->args[0].get());
      continue;
    }
    if (!first) {
      out += ' ';
      out += op;
      out += ' ';
    }
    first = false;
    GenExpr(*x, out);
  }
  out += ')';
}

bool Generator::IsIntegerStep(const Expr& e) {
  if (e.kind != ExprKind::BinaryOp || (e.text != "+" && e.text != "-" && e.text != "*")) return false;
  return TypeIn(*e.args[0], scope_).IsInteger() && TypeIn(*e.args[1], scope_).IsInteger();
}

bool Generator::GenIntegerChain(const Expr& e, std::string& out) {
  // The steps from the innermost (leftmost) up: ((x0 op1 x1) op2 x2) ...
  std::vector<const Expr*> steps;
  for (const Expr* x = &e; IsIntegerStep(*x); x = x->args[0].get()) steps.push_back(x);
  if (steps.size() < 2) return false;
  std::reverse(steps.begin(), steps.end());
  // One call takes up to kChainOperands operands (SQLite allows 127 arguments); a longer chain
  // continues in a call whose first operand is the call before.
  constexpr size_t kChainOperands = 100;
  std::string sql;
  GenExpr(*steps[0]->args[0], sql);
  for (size_t from = 0; from < steps.size(); from += kChainOperands - 1) {
    size_t to = std::min(steps.size(), from + kChainOperands - 1);
    std::string ops, operands;
    for (size_t k = from; k < to; ++k) {
      const Expr& step = *steps[k];
      char op = step.text[0];
      // The result type of the step: int when both operands are int-ranked, else bigint.
      if (!(IsIntRanked(*step.args[0]) && IsIntRanked(*step.args[1]))) op = op == '+' ? 'a' : op == '-' ? 's' : 'm';
      ops += op;
      operands += ", ";
      GenExpr(*step.args[1], operands);
    }
    sql = "__ichain('" + ops + "', " + sql + operands + ")";
  }
  out += sql;
  return true;
}

}  // namespace engine
