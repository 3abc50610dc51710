// Conversion of parameter values to their declared ADO types: every type converts, values that
// do not fit raise kParameterInvalid naming the parameter, nothing is truncated.
#include <gtest/gtest.h>

#include "platform/ado/value_conversion.h"

namespace {

using ado::ValueSpec;
using automation::Currency;
using automation::Date;
using automation::Variant;

// Wraps ConvertToAdoType with the parameter name Parameter 3, which every error description must
// start with; size, precision and scale default to 0.
Variant Convert(const Variant& v, ado::DataTypeEnum type, int32_t size = 0, uint8_t precision = 0,
                uint8_t scale = 0) {
  return ado::ConvertToAdoType(v, ValueSpec{type, size, precision, scale}, "Parameter 3");
}

TEST(ValueConversionTest, EveryTypeConvertsToItsValue) {
  // size applies only to the character and binary rows and precision and scale only to numeric and
  // decimal; the other rows pass 0.
  struct Case {
    const char* name;
    Variant in;
    ado::DataTypeEnum type;
    int32_t size;
    uint8_t precision, scale;
    Variant expected;
  };
  // Integers round half to even, so 2.5 becomes 2, while numeric rounds half away from zero.
  // 9007199254740993 is one past 2^53, so it survives only if the text reaches int64 without
  // passing through a double. Tinyint yields an int16, and boolean yields 1 or 0, with -1 and true
  // both giving 1. A varchar of size 0 has no limit, varwchar counts characters rather than bytes,
  // and an empty Variant binds as Null.
  const Case cases[] = {
      {"smallint from text", Variant("-32768"), ado::adSmallInt, 0, 0, 0, Variant(int16_t{-32768})},
      {"integer rounds half to even", Variant(2.5), ado::adInteger, 0, 0, 0, Variant(int32_t{2})},
      {"integer from currency", Variant(Currency::FromInt(7)), ado::adInteger, 0, 0, 0, Variant(int32_t{7})},
      {"bigint exact", Variant("9007199254740993"), ado::adBigInt, 0, 0, 0, Variant(int64_t{9007199254740993})},
      {"tinyint", Variant(int32_t{-128}), ado::adTinyInt, 0, 0, 0, Variant(int16_t{-128})},
      {"single precision", Variant(0.1), ado::adSingle, 0, 0, 0, Variant(0.1f)},
      {"double", Variant("0.1"), ado::adDouble, 0, 0, 0, Variant(0.1)},
      {"currency", Variant("1234567890.1234"), ado::adCurrency, 0, 0, 0,
       Variant(Currency::FromRaw(12345678901234))},
      {"boolean true as 1", Variant(true), ado::adBoolean, 0, 0, 0, Variant(int32_t{1})},
      {"boolean -1 as 1", Variant(int32_t{-1}), ado::adBoolean, 0, 0, 0, Variant(int32_t{1})},
      {"boolean false as 0", Variant("False"), ado::adBoolean, 0, 0, 0, Variant(int32_t{0})},
      {"date from text", Variant("2026-03-31"), ado::adDate, 0, 0, 0, Variant(Date::FromParts(2026, 3, 31))},
      {"timestamp keeps the time", Variant("2026-03-31 13:45:10"), ado::adDBTimeStamp, 0, 0, 0,
       Variant(Date::FromParts(2026, 3, 31, 13, 45, 10))},
      {"char", Variant("AB"), ado::adChar, 4, 0, 0, Variant("AB")},
      {"varchar at its size", Variant("12345"), ado::adVarChar, 5, 0, 0, Variant("12345")},
      {"varchar from a number", Variant(int32_t{42}), ado::adVarChar, 2, 0, 0, Variant("42")},
      {"varwchar counts characters", Variant("凭证字"), ado::adVarWChar, 3, 0, 0, Variant("凭证字")},
      {"varchar without size", Variant(std::string(5000, 'x')), ado::adVarChar, 0, 0, 0,
       Variant(std::string(5000, 'x'))},
      {"varbinary", Variant(Variant::Bytes{1, 2}), ado::adVarBinary, 8, 0, 0, Variant(Variant::Bytes{1, 2})},
      {"binary at its size", Variant(Variant::Bytes(8, 0xFF)), ado::adBinary, 8, 0, 0,
       Variant(Variant::Bytes(8, 0xFF))},
      {"numeric rounds half away from zero", Variant("12.34565"), ado::adNumeric, 0, 18, 4,
       Variant(Currency::FromRaw(123457))},
      {"numeric negative", Variant(-2.345), ado::adNumeric, 0, 10, 2, Variant(Currency::FromRaw(-23500))},
      {"decimal scale 0 is an integer", Variant("123456789012345678"), ado::adDecimal, 0, 18, 0,
       Variant(int64_t{123456789012345678})},
      {"decimal beyond four decimals is a double", Variant("0.123456"), ado::adDecimal, 0, 10, 6,
       Variant(0.123456)},
      {"variant passes unchanged", Variant(int16_t{5}), ado::adVariant, 0, 0, 0, Variant(int16_t{5})},
      {"null stays null", Variant::Null(), ado::adInteger, 0, 0, 0, Variant::Null()},
      {"empty binds null", Variant(), ado::adVarChar, 10, 0, 0, Variant::Null()},
  };
  // Currency holds raw units of 1/10000: 1234567890.1234 gives raw 12345678901234. Numeric
  // 12.34565 at scale 4 rounds to 12.3457, which is raw 123457, and -2.345 at scale 2 rounds to
  // -2.35, which is raw -23500. Decimal with scale 0 yields int64, and a scale above 4 yields
  // double.
  for (const Case& c : cases) {
    Variant out = Convert(c.in, c.type, c.size, c.precision, c.scale);
    // DebugString prints the value that came out, which helps where the expected and actual
    // Variants differ only in type, such as int16 against int32.
    EXPECT_EQ(out, c.expected) << c.name << ": got " << automation::DebugString(out);
  }
}

TEST(ValueConversionTest, ValuesThatDoNotFitRaiseAndNameTheParameter) {
  struct Case {
    const char* name;
    Variant in;
    ado::DataTypeEnum type;
    int32_t size;
    uint8_t precision, scale;
    const char* reason;  // part of the description
  };
  // Text and binary limits report the measured length. Numeric reports the integer digits that
  // precision minus scale allows: precision 6 and scale 2 give 4 digits, too few for 12345.6.
  // 99.995 at scale 2 rounds to 100.00, which needs 3 integer digits where only 2 are allowed.
  const Case cases[] = {
      {"smallint overflow", Variant(int32_t{32768}), ado::adSmallInt, 0, 0, 0, "out of the range"},
      {"integer overflow", Variant("2147483648"), ado::adInteger, 0, 0, 0, "out of the range"},
      {"integer from words", Variant("abc"), ado::adInteger, 0, 0, 0, "cannot be converted"},
      {"tinyint overflow", Variant(int32_t{128}), ado::adTinyInt, 0, 0, 0, "out of the range"},
      {"single overflow", Variant(1e39), ado::adSingle, 0, 0, 0, "out of the range"},
      {"date from words", Variant("someday"), ado::adDate, 0, 0, 0, "cannot be converted"},
      {"varchar one over", Variant("123456"), ado::adVarChar, 5, 0, 0, "6 characters"},
      {"char over", Variant("ABCDE"), ado::adChar, 4, 0, 0, "more than the declared size 4"},
      {"varwchar over", Variant("凭证字号"), ado::adVarWChar, 3, 0, 0, "4 characters"},
      {"binary over", Variant(Variant::Bytes(9, 0)), ado::adBinary, 8, 0, 0, "9 bytes"},
      {"binary from text", Variant("0x01"), ado::adVarBinary, 8, 0, 0, "cannot be converted"},
      {"numeric precision", Variant("12345.6"), ado::adNumeric, 0, 6, 2, "more than 4 digits"},
      {"numeric rounding carries over", Variant("99.995"), ado::adNumeric, 0, 4, 2, "more than 2 digits"},
  };
  for (const Case& c : cases) {
    try {
      Convert(c.in, c.type, c.size, c.precision, c.scale);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.Number(), ado::kParameterInvalid) << c.name;
      EXPECT_EQ(e.Source(), ado::kProviderSource) << c.name;
      // rfind starting at position 0 returns 0 only when the description begins with the parameter
      // name and an opening parenthesis.
      EXPECT_EQ(e.Description().rfind("Parameter 3 (", 0), 0u) << c.name << ": " << e.Description();
      EXPECT_NE(e.Description().find(c.reason), std::string::npos) << c.name << ": " << e.Description();
    }
  }
}

TEST(ValueConversionTest, SinglePrecisionLosesTheDigitsADoubleKeeps) {
  Variant v = Convert(Variant(0.1), ado::adSingle);
  ASSERT_NE(v.Get<float>(), nullptr);
  // The stored value widened to double differs from the double 0.1 but equals 0.1f widened, so the
  // result is a true single-precision value.
  EXPECT_NE(static_cast<double>(*v.Get<float>()), 0.1);
  EXPECT_EQ(static_cast<double>(*v.Get<float>()), static_cast<double>(0.1f));
}

}  // namespace
