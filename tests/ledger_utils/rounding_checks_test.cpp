// Rounding with its tie rule, the check-and-convert routine and the small classifiers.
#include "ledger_utils/rounding_checks.h"

#include <gtest/gtest.h>

#include "platform/automation/error.h"
#include "services/messages.h"

namespace opvgl {
namespace {

using automation::Currency;
using automation::Variant;

// One RoundHalfUp input: the value, the number of decimals and the expected double.
struct RoundCase {
  const char* name;
  double value;
  int32_t decimals;
  double expected;
};

// Ties move toward positive infinity, so -0.125 at 2 decimals gives -0.12 and -2.5 at 0 decimals
// gives -2, while -2.56 is no tie and gives -2.6. 1.005 rounds to 1.01 as written, even though the
// double holds it slightly below. With ten decimals or negative decimals, ties go to even:
// 0.12345678905 gives 0.1234567890, and 25 at -1 gives 20.
TEST(RoundHalfUpTest, TiesGoTowardPositiveInfinity) {
  const RoundCase cases[] = {
      {"positive_tie_goes_up", 0.125, 2, 0.13},
      {"negative_tie_goes_up", -0.125, 2, -0.12},
      {"value_a_double_cannot_hold_rounds_as_written", 1.005, 2, 1.01},
      {"negative_tie_at_one_decimal", -2.55, 1, -2.5},
      {"whole_tie", 2.5, 0, 3},
      {"negative_whole_tie", -2.5, 0, -2},
      {"below_tie_goes_down", -2.56, 1, -2.6},
      {"no_rounding_needed", 12.34, 2, 12.34},
      {"beyond_currency_falls_back_to_even", 1e15, 2, 1e15},
      {"fallback_rounds_ties_to_even", 922337203685.125, 4, 922337203685.125},
      {"ten_decimals_fall_back", 0.12345678905, 10, 0.1234567890},
      {"negative_decimals_fall_back", 25, -1, 20},
  };
  for (const RoundCase& c : cases) {
    Variant result = RoundHalfUp(c.value, c.decimals);
    // The result must hold a double rather than another variant type.
    ASSERT_NE(result.Get<double>(), nullptr) << c.name;
    EXPECT_DOUBLE_EQ(*result.Get<double>(), c.expected) << c.name;
  }
}

// RoundNumber takes any variant. Numeric text is parsed, so "0.125" gives 0.13, and integers pass
// through. Non-numeric text, null, magnitudes from 922337203685479 up and values as small as 1e-11
// all give 0. In every case the result is a double.
TEST(RoundNumberTest, ValuesOutsideTheCurrencyRangeOrTinyCountAsZero) {
  struct Case {
    const char* name;
    Variant value;
    double expected;
  };
  const Case cases[] = {
      {"huge_counts_as_zero", Variant(1e16), 0},
      {"just_above_currency_counts_as_zero", Variant(922337203685479.0), 0},
      {"tiny_counts_as_zero", Variant(1e-11), 0},
      {"text_number", Variant("0.125"), 0.13},
      {"integer", Variant(int32_t{7}), 7},
      {"not_a_number_counts_as_zero", Variant("abc"), 0},
      {"null_counts_as_zero", Variant::Null(), 0},
      {"negative_tie", Variant(-0.125), -0.12},
  };
  for (const Case& c : cases) {
    // Every case rounds to 2 decimals, so the ties-up rule turns -0.125 into -0.12.
    Variant result = RoundNumber(c.value, 2);
    ASSERT_NE(result.Get<double>(), nullptr) << c.name;
    EXPECT_DOUBLE_EQ(*result.Get<double>(), c.expected) << c.name;
  }
}

// Currency values follow the same ties-up rule, so -2.55 to one decimal gives -2.5 and 1.005 to
// two gives 1.01.
TEST(RoundCurrencyTest, RoundsCurrencyValues) {
  EXPECT_EQ(RoundCurrency(Currency::FromString("1.005"), 2), Currency::FromString("1.01"));
  EXPECT_EQ(RoundCurrency(Currency::FromString("-2.55"), 1), Currency::FromString("-2.5"));
  EXPECT_EQ(RoundCurrency(Currency::FromString("3.14159"), 3), Currency::FromString("3.142"));
}

TEST(IsInexactDoubleTest, DetectsValuesThatTheirTextDoesNotGiveBack) {
  EXPECT_FALSE(IsInexactDouble(0.1));
  EXPECT_FALSE(IsInexactDouble(1e20));
  EXPECT_TRUE(IsInexactDouble(0.1 + 0.2));
  EXPECT_TRUE(IsInexactDouble(1.0 / 3.0));
}

// One CheckVariant call: the input, the target type code, the length limit (0 for none), whether a
// value is required, and the expected outcome.
struct CheckCase {
  const char* name;
  Variant value;
  int32_t target;
  int32_t maxLength;
  bool required;
  int32_t error;            // 0 when the check passes
  const char* description;  // of the error
  Variant expected;         // the value after a passing check
};

// CheckVariant converts the value in place and enforces the required flag and the length limit.
// Each error names the argument and has source OPVGL.Globals.CheckVariant. Only too-long errors
// add the value, with bytes shown as hex: 1, 2, 171 becomes 0x0102AB. Empty text or bytes that are
// not required become Null. Length counts characters, so four Chinese characters fit a limit of 4.
// A number turned into text is measured after conversion, so 12345 fails a limit of 4. Digits lost
// to a double, as with 9007199254740993, count as overflow.
TEST(CheckVariantTest, ConvertsChecksAndNamesTheArgument) {
  using Bytes = Variant::Bytes;
  const CheckCase cases[] = {
      {"empty_text_not_required_becomes_null", Variant(""), 8, 10, false, 0, "", Variant::Null()},
      {"empty_text_required", Variant(""), 8, 10, true, kErrValueMissing, "Variable ='FName'", {}},
      {"empty_not_required_becomes_null", Variant(), 3, 0, false, 0, "", Variant::Null()},
      {"null_required", Variant::Null(), 3, 0, true, kErrValueMissing, "Variable ='FName'", {}},
      {"text_to_long", Variant("42"), 3, 0, true, 0, "", Variant(int32_t{42})},
      {"text_not_a_number", Variant("abc"), 3, 0, true, kErrConversion, "Variable ='FName'", {}},
      {"text_beyond_long", Variant("3000000000"), 3, 0, true, kErrOverflow, "Variable ='FName'", {}},
      {"long_beyond_integer", Variant(int32_t{70000}), 2, 0, true, kErrOverflow, "Variable ='FName'", {}},
      {"double_losing_digits", Variant("12345678.123456789"), 5, 0, true, kErrOverflow,
       "Variable ='FName'", {}},
      {"double_keeping_eight_decimals", Variant("0.123456789"), 5, 0, true, 0, "", Variant(0.123456789)},
      {"long_long_losing_digits_as_double", Variant(int64_t{9007199254740993}), 5, 0, true,
       kErrOverflow, "Variable ='FName'", {}},
      {"text_too_long_shows_value", Variant("ABCDEF"), 8, 5, true, kErrTooLong,
       "Variable ='FName' Value = ABCDEF", {}},
      {"text_at_max_passes", Variant("ABCDE"), 8, 5, true, 0, "", Variant("ABCDE")},
      {"chinese_text_counts_characters", Variant("会计科目"), 8, 4, true, 0, "", Variant("会计科目")},
      {"no_max_length", Variant("ABCDEF"), 8, 0, true, 0, "", Variant("ABCDEF")},
      {"number_to_text", Variant(int32_t{12345}), 8, 4, true, kErrTooLong,
       "Variable ='FName' Value = 12345", {}},
      {"bytes_within_max", Variant(Bytes{1, 2}), 8209, 2, true, 0, "", Variant(Bytes{1, 2})},
      {"bytes_too_long", Variant(Bytes{1, 2, 171}), 8209, 2, true, kErrTooLong,
       "Variable ='FName' Value = 0x0102AB", {}},
      {"empty_bytes_not_required", Variant(Bytes{}), 8209, 2, false, 0, "", Variant::Null()},
      {"empty_bytes_required", Variant(Bytes{}), 8209, 2, true, kErrValueMissing, "Variable ='FName'", {}},
      {"bytes_to_long", Variant(Bytes{1}), 3, 0, true, kErrConversion, "Variable ='FName'", {}},
  };
  for (const CheckCase& c : cases) {
    // Copied because CheckVariant rewrites its argument, while the case keeps the original for
    // comparison.
    Variant value = c.value;
    try {
      CheckVariant("FName", value, c.target, c.maxLength, c.required);
      EXPECT_EQ(c.error, 0) << c.name << " passed";
      EXPECT_EQ(value, c.expected) << c.name << ": " << automation::DebugString(value);
    } catch (const automation::Error& error) {
      EXPECT_EQ(error.Number(), c.error) << c.name << ": " << error.Description();
      EXPECT_EQ(error.Source(), "OPVGL.Globals.CheckVariant") << c.name;
      EXPECT_EQ(error.Description(), c.description) << c.name;
      // Conversion and overflow failures must leave the caller's value as it was. Missing-value
      // and too-long errors are not checked for this.
      if (c.error == kErrConversion || c.error == kErrOverflow) {
        EXPECT_EQ(value, c.value) << c.name << " changed the value";
      }
    }
  }
}

// Codes absent from the table, including negative ones, map to 0. Several codes share a result,
// such as 133, 134 and 135 all giving 7.
TEST(VarTypeOfADOTypeTest, MapsEveryListedCode) {
  const std::pair<int32_t, int32_t> cases[] = {
      {2, 2},    {3, 3},    {4, 4},    {5, 5},    {6, 6},     {7, 7},     {133, 7},  {134, 7},
      {135, 7},  {11, 11},  {14, 8},   {20, 8},   {129, 8},   {130, 8},   {131, 8},  {200, 8},
      {201, 8},  {202, 8},  {301, 8},  {16, 17},  {128, 8209}, {204, 8209}, {205, 8209},
      {0, 0},    {8, 0},    {12, 0},   {17, 0},   {203, 0},   {-1, 0},
  };
  for (const auto& [ado, expected] : cases) EXPECT_EQ(VarTypeOfADOType(ado), expected) << ado;
}

// Capacity changes only when it is below needed. The step is needed / 8, held between 4 and 1024,
// and is added to the capacity. If the result still falls short, the capacity becomes needed.
// Needed 100 from 90 gives a step of 12 and a capacity of 102. Needed 20000 gives a step of 2500,
// held at 1024, so 19990 becomes 21014. Needed 100 from 0 lands on 100.
TEST(GrowCapacityTest, GrowsByAnEighthHeldBetweenFourAnd1024) {
  struct Case {
    int32_t needed, capacity, expected;
  };
  const Case cases[] = {
      {10, 10, 10},       // large enough: unchanged
      {5, 100, 100},      // larger than needed: unchanged
      {11, 10, 14},       // step 1 held at 4
      {100, 90, 102},     // step 12
      {20000, 19990, 21014},  // step 2500 held at 1024
      {100, 0, 100},      // the step does not reach needed
      {0, -5, 0},
  };
  for (const Case& c : cases) {
    int32_t capacity = c.capacity;
    GrowCapacity(c.needed, capacity);
    EXPECT_EQ(capacity, c.expected) << c.needed << " from " << c.capacity;
  }
}

// Without allowOther, only capitals and digits pass, so lower case and spaces fail. With it,
// anything but an apostrophe passes. A maxLength of 0 means no limit; otherwise it counts
// characters, so two Chinese characters fit 2 but not 1. Empty text passes.
TEST(IsPlainCodeTest, CapitalsAndDigitsOrAnythingButApostrophes) {
  struct Case {
    const char* text;
    int32_t maxLength;
    bool allowOther;
    bool expected;
  };
  const Case cases[] = {
      {"AB12", 0, false, true},   {"ab12", 0, false, false}, {"a-b", 0, true, true},
      {"O'K", 0, true, false},    {"", 5, false, true},      {"AB12", 3, false, false},
      {"AB12", 4, false, true},   {"A B", 0, false, false},  {"科目", 2, true, true},
      {"科目", 1, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlainCode(c.text, c.maxLength, c.allowOther), c.expected)
        << c.text << " max " << c.maxLength << " other " << c.allowOther;
  }
}

}  // namespace
}  // namespace opvgl
