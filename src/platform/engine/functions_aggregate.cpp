// Aggregates: the single value of a scalar subquery and the exact SUM.
#include <cstring>
#include <limits>

#include "platform/engine/function_support.h"

namespace engine::sqlfn {

namespace {

constexpr int kSumScale = 12;

struct SingleState {
  int64_t count;
  sqlite3_value* value;
};

// Lives in SQLite's aggregate memory, which is only 8-byte aligned: the 128-bit total is
// kept as bytes and copied in and out.
struct SumState {
  unsigned char total[sizeof(Int128)];
  bool any;
  bool fractional;
  bool failed;

  Int128 Total() const {
    Int128 value;
    std::memcpy(&value, total, sizeof value);
    return value;
  }
  void SetTotal(Int128 value) { std::memcpy(total, &value, sizeof value); }
};

}  // namespace

void SingleStep(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* state = static_cast<SingleState*>(sqlite3_aggregate_context(context, sizeof(SingleState)));
  if (!state) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (++state->count > 1) {
    RaiseFromFunction(context, 512,
                      "Subquery returned more than 1 value. This is not permitted when the subquery "
                      "follows =, !=, <, <= , >, >= or when the subquery is used as an expression.");
    return;
  }
  state->value = sqlite3_value_dup(argv[0]);
}

void SingleFinal(sqlite3_context* context) {
  auto* state = static_cast<SingleState*>(sqlite3_aggregate_context(context, 0));
  if (!state || !state->value) {
    sqlite3_result_null(context);
    return;
  }
  sqlite3_result_value(context, state->value);
  sqlite3_value_free(state->value);
  state->value = nullptr;
}

void SumStep(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* state = static_cast<SumState*>(sqlite3_aggregate_context(context, sizeof(SumState)));
  if (!state) {
    sqlite3_result_error_nomem(context);
    return;
  }
  int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL || state->failed) return;
  Int128 scaled;
  if (!ValueToScaled(argv[0], kSumScale, scaled)) {
    state->failed = true;
    RaiseFromFunction(context, 8117, "Operand data type varchar is invalid for sum operator.");
    return;
  }
  if (type != SQLITE_INTEGER) state->fractional = true;
  state->SetTotal(state->Total() + scaled);
  state->any = true;
}

void SumFinal(sqlite3_context* context) {
  auto* state = static_cast<SumState*>(sqlite3_aggregate_context(context, 0));
  if (!state || !state->any) {
    sqlite3_result_null(context);
    return;
  }
  if (!state->fractional) {
    Int128 whole = state->Total() / Pow10(kSumScale);
    if (whole > std::numeric_limits<int64_t>::max() || whole < std::numeric_limits<int64_t>::min()) {
      RaiseFromFunction(context, 8115, "Arithmetic overflow error converting expression to data type bigint.");
      return;
    }
    sqlite3_result_int64(context, static_cast<int64_t>(whole));
    return;
  }
  sqlite3_result_double(context, ScaledToDouble(state->Total(), kSumScale));
}

}  // namespace engine::sqlfn
