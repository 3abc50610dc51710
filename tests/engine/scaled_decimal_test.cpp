// Scaled decimals of the SQL functions (value * 10^scale) as doubles: every value gives the double
// that reading its decimal text gives, on both sides of where a division is exact.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>

#include "platform/engine/function_support.h"

namespace engine::sqlfn {
namespace {

TEST(ScaledDecimalTest, DoublesAreThoseOfTheDecimalText) {
  std::mt19937_64 random(15);
  const Int128 kLimit = Int128{1} << 53;
  const Int128 edges[] = {0, 1, 5, 15, 25, 12345, 99999999, 100000001, kLimit - 1, kLimit, kLimit + 1,
                          kLimit * 3, Pow10(18) + 7, Pow10(27) + 1};
  for (int scale = 0; scale <= 28; ++scale) {
    for (int i = 0; i < 2000; ++i) {
      Int128 value = i < 14 ? edges[i] : static_cast<Int128>(random() >> (random() % 64));
      for (Int128 signedValue : {value, -value}) {
        const double expected = std::strtod(ScaledToText(signedValue, scale).c_str(), nullptr);
        ASSERT_EQ(ScaledToDouble(signedValue, scale), expected)
            << ScaledToText(signedValue, scale) << " at scale " << scale;
      }
    }
  }
  EXPECT_EQ(Pow10(0), 1);
  EXPECT_EQ(Pow10(19), Pow10(18) * 10);
  EXPECT_EQ(Pow10(38) / Pow10(37), 10);
}

}  // namespace
}  // namespace engine::sqlfn
