// Variant conversions under the automation rules: rounding, error numbers and text forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/automation/error.h"
#include "platform/automation/variant.h"
#include "../support/test_helpers.h"

namespace automation {
namespace {

using testsupport::ErrorOf;

// Runs f and returns the number of the automation error it raised, or 0.
struct LongCase {
  Variant input;
  int32_t expected;
  int32_t error;
};

TEST(VariantToLong, RoundsHalfToEvenAndRaisesAutomationErrors) {
  const LongCase cases[] = {
      {Variant(2.5), 2, 0},
      {Variant(3.5), 4, 0},
      {Variant(-2.5), -2, 0},
      {Variant(-3.5), -4, 0},
      {Variant(2.5000001), 3, 0},
      {Variant("2.5"), 2, 0},
      {Variant(" 42 "), 42, 0},
      {Variant("&H1F"), 31, 0},
      {Variant("1e3"), 1000, 0},
      {Variant(Currency::FromString("7.5")), 8, 0},
      {Variant(Currency::FromString("6.5")), 6, 0},
      {Variant(true), -1, 0},
      {Variant(false), 0, 0},
      {Variant(), 0, 0},
      {Variant(2147483647.0), 2147483647, 0},
      {Variant(-2147483648.0), std::numeric_limits<int32_t>::min(), 0},
      {Variant("abc"), 0, kTypeMismatch},
      {Variant(""), 0, kTypeMismatch},
      {Variant("12abc"), 0, kTypeMismatch},
      {Variant::Null(), 0, kInvalidUseOfNull},
      {Variant(2147483648.0), 0, kOverflow},
      {Variant("2147483648"), 0, kOverflow},
      {Variant(int64_t{2147483648}), 0, kOverflow},
      {Variant(2147483647.5), 0, kOverflow},  // rounds to 2147483648
      {Variant(Variant::Bytes{1, 2}), 0, kTypeMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(DebugString(c.input));
    int32_t result = 0;
    EXPECT_EQ(ErrorOf([&] { result = c.input.ToLong(); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(result, c.expected);
    }
  }
}

TEST(VariantToInteger, SixteenBitRange) {
  EXPECT_EQ(Variant(32767).ToInteger(), 32767);
  EXPECT_EQ(Variant(-32768.4).ToInteger(), -32768);
  EXPECT_EQ(ErrorOf([] { Variant(32768).ToInteger(); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { Variant(32767.5).ToInteger(); }), kOverflow);
}

TEST(VariantToLongLong, ExactForLargeTexts) {
  EXPECT_EQ(Variant("9007199254740993").ToLongLong(), 9007199254740993LL);
  EXPECT_EQ(Variant("-9223372036854775808").ToLongLong(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(ErrorOf([] { Variant("9223372036854775808").ToLongLong(); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { Variant(9223372036854775808.0).ToLongLong(); }), kOverflow);
}

struct CurrencyCase {
  Variant input;
  std::string expected;  // Currency::ToString
};

TEST(VariantToCurrency, RoundsHalfToEvenOnTheWrittenDecimal) {
  const CurrencyCase cases[] = {
      {Variant(1.00005), "1"},
      {Variant(1.00015), "1.0002"},
      {Variant(-1.00005), "-1"},
      {Variant(-1.00015), "-1.0002"},
      {Variant(1.00025), "1.0002"},
      {Variant(1.000051), "1.0001"},
      {Variant("1.00005"), "1"},
      {Variant("1.00015"), "1.0002"},
      {Variant("1.000050000000000000001"), "1.0001"},
      {Variant(0.1), "0.1"},
      {Variant(1.1f), "1.1"},
      {Variant(12), "12"},
      {Variant("922337203685477.5807"), "922337203685477.5807"},
      {Variant(true), "-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(DebugString(c.input));
    EXPECT_EQ(c.input.ToCurrency().ToString(), c.expected);
  }
  EXPECT_EQ(ErrorOf([] { Variant("922337203685477.5808").ToCurrency(); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { Variant(1e300).ToCurrency(); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { Variant("x1").ToCurrency(); }), kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToCurrency(); }), kInvalidUseOfNull);
}

TEST(CurrencyText, AtMostFourDecimalsWithoutTrailingZeros) {
  EXPECT_EQ(Currency::FromRaw(15000).ToString(), "1.5");
  EXPECT_EQ(Currency::FromRaw(-1).ToString(), "-0.0001");
  EXPECT_EQ(Currency::FromRaw(120000).ToString(), "12");
  EXPECT_EQ(Currency::FromRaw(0).ToString(), "0");
  EXPECT_EQ(Currency::FromRaw(1234567).ToString(), "123.4567");
  EXPECT_EQ(Currency::FromRaw(std::numeric_limits<int64_t>::min()).ToString(),
            "-922337203685477.5808");
}

TEST(CurrencyArithmetic, ExactSumsAndRoundedProducts) {
  Currency a = Currency::FromString("0.1");
  Currency sum;
  for (int i = 0; i < 10; ++i) sum += a;
  EXPECT_EQ(sum, Currency::FromInt(1));
  EXPECT_EQ((Currency::FromString("1.5") * Currency::FromString("0.0001")).ToString(), "0.0002");
  EXPECT_EQ((Currency::FromString("2.5") * Currency::FromString("0.0001")).ToString(), "0.0002");
  EXPECT_EQ((Currency::FromInt(1) / Currency::FromInt(3)).ToString(), "0.3333");
  EXPECT_EQ((Currency::FromInt(-2) / Currency::FromInt(3)).ToString(), "-0.6667");
  EXPECT_EQ(ErrorOf([] { Currency::FromRaw(std::numeric_limits<int64_t>::max()) + Currency::FromRaw(1); }),
            kOverflow);
  EXPECT_EQ(ErrorOf([] { Currency::FromInt(1) / Currency(); }), kDivisionByZero);
}

struct TextCase {
  Variant input;
  std::string expected;
};

TEST(VariantToString, PointNoGroupingShortestDigits) {
  const TextCase cases[] = {
      {Variant(0.1), "0.1"},
      {Variant(0.1 + 0.2), "0.3"},
      {Variant(1.0 / 3.0), "0.333333333333333"},
      {Variant(2.0 / 3.0 * 1e20), "6.66666666666667E+19"},
      {Variant(1e20), "1E+20"},
      {Variant(1.5e-7), "1.5E-07"},
      {Variant(0.0001), "0.0001"},
      {Variant(123456789012345.0), "123456789012345"},
      {Variant(1e15), "1E+15"},
      {Variant(-2.5), "-2.5"},
      {Variant(1234567.0), "1234567"},
      {Variant(0.0), "0"},
      {Variant(1.5f), "1.5"},
      {Variant(1.1f), "1.1"},
      {Variant(1.0f / 3.0f), "0.3333333"},
      {Variant(1e7f), "1E+07"},
      {Variant(int16_t{-7}), "-7"},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(), ""},
      {Variant(Currency::FromString("3.1400")), "3.14"},
      {Variant(Date::FromParts(2024, 2, 29)), "2024-02-29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(DebugString(c.input));
    EXPECT_EQ(c.input.ToString(), c.expected);
  }
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToString(); }), kInvalidUseOfNull);
}

TEST(VariantToDouble, TextsAndErrors) {
  EXPECT_DOUBLE_EQ(Variant(" -1.25e2 ").ToDouble(), -125.0);
  EXPECT_DOUBLE_EQ(Variant(Currency::FromString("0.0001")).ToDouble(), 0.0001);
  EXPECT_EQ(ErrorOf([] { Variant("1e400").ToDouble(); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { Variant("1.2.3").ToDouble(); }), kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToDouble(); }), kInvalidUseOfNull);
  EXPECT_EQ(ErrorOf([] { Variant(1e300).ToSingle(); }), kOverflow);
}

TEST(VariantToBool, TextsNumbersAndNull) {
  EXPECT_TRUE(Variant("true").ToBool());
  EXPECT_FALSE(Variant("FALSE").ToBool());
  EXPECT_TRUE(Variant("-1").ToBool());
  EXPECT_FALSE(Variant("0").ToBool());
  EXPECT_TRUE(Variant(0.5).ToBool());
  EXPECT_EQ(ErrorOf([] { Variant("yes").ToBool(); }), kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant::Null().ToBool(); }), kInvalidUseOfNull);
}

TEST(VariantMissing, IsAnErrorVariantNotEmpty) {
  Variant missing = Variant::Missing();
  EXPECT_TRUE(missing.IsMissing());
  EXPECT_EQ(missing.Type(), VarType::Error);
  EXPECT_FALSE(Variant().IsMissing());
  EXPECT_EQ(ErrorOf([&] { missing.ToString(); }), kTypeMismatch);
}

TEST(ErrorNumbers, HResultsPrintInHex) {
  EXPECT_EQ(FormatErrorNumber(-2147205049), "&H80044047");
  EXPECT_EQ(FormatErrorNumber(13), "13");
  Error e(-2147205049, "OPVGLImport.ImportData.Import", "bad");
  EXPECT_EQ(e.Number(), -2147205049);
  EXPECT_EQ(e.Source(), "OPVGLImport.ImportData.Import");
  EXPECT_EQ(e.Description(), "bad");
  EXPECT_EQ(RuntimeErrorDescription(94), "Invalid use of Null");
}

}  // namespace
}  // namespace automation
