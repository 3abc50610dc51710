#include "platform/engine/generator.h"

#include "platform/engine/errors.h"
#include "platform/engine/function_table.h"

namespace engine {

bool HasAggregate(const Expr& e) {
  if (e.kind == ExprKind::Function) {
    const BuiltinFunction* f = FindBuiltinFunction(e.text);
    if (f && f->aggregate) return true;
  }
  for (const ExprPtr& arg : e.args) {
    if (arg && HasAggregate(*arg)) return true;
  }
  return e.elseExpr && HasAggregate(*e.elseExpr);
}

void Generator::GenLiftedMarker(const Expr& e, std::string& out) {
  int index = parameterCount_ + variableCount_ + kSessionValueCount + e.paramIndex;
  out += '?';
  out += std::to_string(index + 1);
  params_.push_back(index);
}

void Generator::GenExpr(const Expr& e, std::string& out) {
  if (IsLifted(e)) {
    // As the literal would read: texts compare without regard to case.
    GenLiftedMarker(e, out);
    if (e.kind == ExprKind::String) out += " COLLATE NOCASE";
    return;
  }
  switch (e.kind) {
    case ExprKind::Null:
      out += "NULL";
      return;
    case ExprKind::Integer:
      // Digits beyond 64 bits (numeric(p,0)) go as text, so that they stay exact.
      if (IsBigIntLiteral(e.text)) {
        out += e.text;
      } else {
        AppendStringLiteral(out, e.text);
      }
      return;
    case ExprKind::Float:
      out += e.text;
      return;
    case ExprKind::String:
      // Texts written in a statement compare, group and sort without regard to case, as the
      // text columns do.
      AppendStringLiteral(out, e.text);
      out += " COLLATE NOCASE";
      return;
    case ExprKind::Binary: {
      out += "X'";
      if (e.text.size() % 2) out += '0';
      out += e.text;
      out += '\'';
      return;
    }
    case ExprKind::Param:
      out += '?';
      out += std::to_string(e.paramIndex + 1);
      params_.push_back(e.paramIndex);
      return;
    case ExprKind::Column:
      if (!e.qualifier.empty()) {
        AppendQuoted(out, e.qualifier);
        out += '.';
      } else {
        for (const auto& [alias, table] : qualify_) {
          if (table->Find(e.text) < 0) continue;
          AppendQuoted(out, alias);
          out += '.';
          break;
        }
      }
      AppendQuoted(out, e.text);
      return;
    case ExprKind::Star:
      if (!e.qualifier.empty()) {
        AppendQuoted(out, e.qualifier);
        out += '.';
      }
      out += '*';
      return;
    case ExprKind::Variable: {
      int index = parameterCount_ + e.paramIndex;
      out += '?';
      out += std::to_string(index + 1);
      params_.push_back(index);
      return;
    }
    case ExprKind::SessionValue: {
      if (e.text == "@@DBTS") {
        out += "(SELECT __rv(v) FROM main.\"__rowversion\")";
        return;
      }
      if (e.text == "@@ERROR") {
        out += '0';
        return;
      }
      if (e.text == "@@DATEFIRST") {
        // SET DATEFIRST is accepted without effect: weeks begin on Sunday (us_english).
        out += '7';
        return;
      }
      int k = SessionValueIndex(e.text);
      if (k < 0) throw MakeError(137, "Must declare the scalar variable \"" + e.text + "\".");
      int index = parameterCount_ + variableCount_ + k;
      out += '?';
      out += std::to_string(index + 1);
      params_.push_back(index);
      return;
    }
    case ExprKind::Unary: {
      // -x of a smallint, int or bigint x that is no literal may leave the type's range (the
      // negated minimum): checked as int / bigint arithmetic is (8115). A negated tinyint is a
      // smallint, which holds every value.
      const Expr& operand = *e.args[0];
      const char* check = nullptr;
      const char* end = ")";
      if (e.text == "-" && operand.kind != ExprKind::Integer) {
        BaseType base = TypeIn(operand, scope_).base;
        if (base == BaseType::SmallInt) end = ", 2)";
        if (base == BaseType::Int || base == BaseType::SmallInt) check = "__int(";
        if (base == BaseType::BigInt) check = "__bigint(";
      }
      if (check) out += check;
      // A blank after the operator: "-" before a negative operand would otherwise read "--",
      // which SQLite takes for a comment that swallows the rest of the statement.
      out += '(';
      out += e.text;
      out += ' ';
      GenExpr(operand, out);
      out += ')';
      if (check) out += end;
      return;
    }
    case ExprKind::BinaryOp:
      GenBinaryOp(e, out);
      return;
    case ExprKind::Function:
      GenFunction(e, out);
      return;
    case ExprKind::Case: {
      out += "CASE";
      size_t i = 1;
      // CASE x WHEN v compares x with v: texts meeting integers convert as in a comparison.
      bool subjectToInt = false, integers = false;
      if (e.args[0]) {
        if (!IsDateTyped(*e.args[0])) {
          for (size_t k = 1; k + 1 < e.args.size() && !subjectToInt; k += 2) {
            subjectToInt = IsTextAgainstInteger(*e.args[0], *e.args[k]);
          }
          integers = subjectToInt || IsIntegerTyped(*e.args[0]);
        }
        out += ' ';
        if (subjectToInt) {
          GenAsInteger(*e.args[0], true, out);
        } else {
          GenComparand(*e.args[0], e.args.size() > 1 ? e.args[1].get() : nullptr, out);
        }
      }
      for (; i + 1 < e.args.size(); i += 2) {
        out += " WHEN ";
        GenAsInteger(*e.args[i], integers && IsTextTyped(*e.args[i]), out);
        out += " THEN ";
        GenExpr(*e.args[i + 1], out);
      }
      if (e.elseExpr) {
        out += " ELSE ";
        GenExpr(*e.elseExpr, out);
      }
      out += " END";
      return;
    }
    case ExprKind::Cast:
      GenCast(*e.args[0], e.type, out);
      return;
    case ExprKind::Subquery:
      GenScalarSubquery(*e.query, out);
      return;
    case ExprKind::Exists:
      out += e.negated ? "(NOT EXISTS (" : "(EXISTS (";
      GenQuery(*e.query, out);
      out += "))";
      return;
    case ExprKind::In:
    case ExprKind::Between: {
      // As in a comparison, texts meeting integers convert to them: the subject when a list
      // item or bound is an integer, and text items or bounds when the subject is an integer.
      const Expr& subject = *e.args[0];
      bool dates = IsDateTyped(subject);
      bool subjectToInt = false, integers = false;
      if (!dates && !e.query) {
        for (size_t i = 1; i < e.args.size() && !subjectToInt; ++i) {
          subjectToInt = IsTextAgainstInteger(subject, *e.args[i]);
        }
        integers = subjectToInt || IsIntegerTyped(subject);
      }
      out += '(';
      if (subjectToInt) {
        GenAsInteger(subject, true, out);
      } else {
        GenComparand(subject, nullptr, out);
      }
      if (e.kind == ExprKind::In) {
        out += e.negated ? " NOT IN (" : " IN (";
      } else {
        out += e.negated ? " NOT BETWEEN " : " BETWEEN ";
      }
      if (e.query) {
        GenQuery(*e.query, out);
      } else {
        for (size_t i = 1; i < e.args.size(); ++i) {
          if (i > 1) out += e.kind == ExprKind::In ? ", " : " AND ";
          if (dates) {
            GenDateOperand(*e.args[i], out);
          } else {
            GenAsInteger(*e.args[i], integers && IsTextTyped(*e.args[i]), out);
          }
        }
      }
      out += e.kind == ExprKind::In ? "))" : ")";
      return;
    }
    case ExprKind::Like:
      if (GenSeekableLike(e, out)) return;
      if (e.args[1]->kind == ExprKind::String && e.args[1]->text.find('[') != std::string::npos) {
        out += e.negated ? "(NOT __like(" : "(__like(";
        for (size_t i = 0; i < e.args.size(); ++i) {
          if (i) out += ", ";
          GenExpr(*e.args[i], out);
        }
        out += "))";
        return;
      }
      out += '(';
      GenExpr(*e.args[0], out);
      out += e.negated ? " NOT LIKE " : " LIKE ";
      GenExpr(*e.args[1], out);
      if (e.args.size() > 2) {
        out += " ESCAPE ";
        GenExpr(*e.args[2], out);
      }
      out += ')';
      return;
    case ExprKind::IsNull:
      out += '(';
      GenExpr(*e.args[0], out);
      out += e.negated ? " IS NOT NULL)" : " IS NULL)";
      return;
  }
}

void Generator::GenScalarSubquery(const Query& query, std::string& out) {
  if (auto replaced = subqueryText_.find(&query); replaced != subqueryText_.end()) {
    out += replaced->second;
    return;
  }
  const SelectCore& first = query.First();
  bool singleRow = query.core && first.items.size() == 1 && first.groupBy.empty() &&
                   first.items[0].expr->kind != ExprKind::Star && HasAggregate(*first.items[0].expr);
  bool topOne = query.core && first.top && first.top->kind == ExprKind::Integer && first.top->text == "1";
  if (singleRow || topOne) {
    out += '(';
    GenQuery(query, out);
    out += ')';
    return;
  }
  const SelectCore* saved = aliasCore_;
  aliasCore_ = &first;
  out += "(SELECT __single(\"__v\") FROM (";
  GenQuery(query, out);
  out += "))";
  aliasCore_ = saved;
}

}  // namespace engine
