// Automation dates: serial days since 1899-12-30 and their ISO text.
#include <gtest/gtest.h>

#include "platform/automation/error.h"
#include "platform/automation/variant.h"

namespace automation {
namespace {

TEST(Date, SerialDaysFromTheEpoch) {
  EXPECT_DOUBLE_EQ(Date::FromParts(1899, 12, 30).Serial(), 0.0);
  EXPECT_DOUBLE_EQ(Date::FromParts(1900, 1, 1).Serial(), 2.0);
  EXPECT_DOUBLE_EQ(Date::FromParts(2000, 1, 1).Serial(), 36526.0);
  EXPECT_DOUBLE_EQ(Date::FromParts(2000, 1, 1, 12).Serial(), 36526.5);
  // Before the epoch the time of day still runs forward within the day.
  EXPECT_DOUBLE_EQ(Date::FromParts(1899, 12, 29, 6).Serial(), -1.25);
  EXPECT_EQ(Date(-1.25).ToString(), "1899-12-29 06:00:00");
}

TEST(Date, TextRoundTrip) {
  const char* texts[] = {"2024-02-29", "1999-12-31 23:59:59", "0100-01-01", "9999-12-31 00:00:01"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Date::FromString(text).ToString(), text);
  }
  EXPECT_EQ(Date::FromString("2024/03/01").ToString(), "2024-03-01");
  EXPECT_EQ(Date::FromString("2024-03-01T10:20:30").ToString(), "2024-03-01 10:20:30");
  EXPECT_EQ(Date::FromString("2024-03-01 10:20").ToString(), "2024-03-01 10:20:00");
  EXPECT_EQ(Date::FromString("2024-03-01 10:20:30.999").ToString(), "2024-03-01 10:20:31");
}

TEST(Date, RejectsMalformedText) {
  const char* texts[] = {"", "2024-02-30", "2024-13-01", "24-01-01", "2024-01-01 25:00",
                         "2024-01-01x", "2024/01-01", "abc"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    try {
      Date::FromString(text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.Number(), kTypeMismatch);
    }
  }
}

TEST(Date, VariantConversions) {
  EXPECT_EQ(Variant("2020-05-06").ToDate(), Date::FromParts(2020, 5, 6));
  EXPECT_EQ(Variant(36526).ToDate(), Date::FromParts(2000, 1, 1));
  EXPECT_THROW(Variant::Null().ToDate(), Error);
  EXPECT_THROW(Variant(1e10).ToDate(), Error);
}

}  // namespace
}  // namespace automation
