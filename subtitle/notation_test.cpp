#include "subtitle/notation.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace velmora::subtitle {
namespace {

TEST(FormatReal, ShortestRoundTripWithPointZeroAndExponentBounds) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.5, "2.5"},
      {3.0, "3.0"},
      {20.0, "20.0"},
      {-3.7, "-3.7"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-4, "0.0001"},
      {1e-5, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {1.2345678901234568e17, "1.2345678901234568e+17"},
      {-1e16, "-1e+16"},
      {1e300, "1e+300"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, format_real(c.value));
  }
}

}  // namespace
}  // namespace velmora::subtitle

namespace velmora::subtitle {
namespace {

TEST(SecondsToAssTime, RoundsToEvenCentiseconds) {
  const struct {
    double seconds;
    const char* ass;
  } cases[] = {
      {0, "0:00:00.00"},
      {3, "0:00:03.00"},
      {0.125, "0:00:00.12"},  // halfway goes to even
      {0.375, "0:00:00.38"},
      {1.005, "0:00:01.00"},  // the product lies just below 100.5
      {3599.995, "1:00:00.00"},
      {3723.45, "1:02:03.45"},
      {-2.5, "0:00:00.00"},
      {-0.0, "0:00:00.00"},
      {1000000, "277:46:40.00"},
      {442800, "123:00:00.00"},
      {1e16, "2777777777777:46:40.00"},
      // Beyond 64-bit centiseconds the hours stay exact.
      {1e20, "27777777777777777:46:40.00"},
      // 1e23 s times 100 is the double 9999999999999998758486016.
      {1e23, "27777777777777774329:07:40.16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ass);
    EXPECT_EQ(c.ass, seconds_to_ass_time(c.seconds));
  }
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(seconds_to_ass_time(bad), std::invalid_argument);
  }
}

TEST(SrtTimeToAss, CutsMillisecondsAndKeepsFieldsAsGiven) {
  const struct {
    const char* srt;
    const char* ass;
  } cases[] = {
      {"00:01:02,345", "0:01:02.34"},  // cut, not rounded
      {"01:02:03.5", "1:02:03.50"},
      {"02:03,4", "0:02:03.40"},
      {"00:00:05", "0:00:05.00"},
      {"00:00:05,", "0:00:05.00"},
      {"10:00:00,000", "10:00:00.00"},
      {"00:75:00,000", "0:75:00.00"},  // nothing is carried
      {"123:4:5,06", "123:04:05.06"},
      {" 1 : 2 : 3 ,999 ", "1:02:03.99"},
      {"00:00:05.5.9", "0:00:05.50"},  // further pieces are ignored
      {"\uff10\uff11:\uff10\uff12:\uff10\uff13,\uff14", "1:02:03.40"},  // full-width digits
      // Not two or three fields: no time, but no failure either.
      {"5", "0:00:00.00"},
      {"1:2:3:4", "0:00:00.00"},
      {"00:00:04,000 X1:100", "0:00:00.00"},
      {"", "0:00:00.00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.srt);
    EXPECT_EQ(c.ass, srt_time_to_ass(c.srt));
  }
}

TEST(SrtTimeToAss, FailsOnFieldsThatAreNotDecimal) {
  for (const char* bad : {"aa:00:01,000", "00::01,000", "00:00:01,0x0", "00:00:x1,000",
                          "-1:00:01,000", "00:+1:01,000", "00:00:01,+5", "1_0:00:00,000", ":"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(srt_time_to_ass(bad), std::invalid_argument);
  }
}

TEST(AssTimeCentiseconds, FieldsByTheDigitsBetweenThem) {
  const struct {
    const char* time;
    long long cs;
  } cases[] = {
      {"0:00:01.50", 150},      {"1:02:03.04", 372304}, {" 0:00:02.00 ", 200},
      {"10:00:00.00", 3600000}, {"0:00:05", 500},       {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(c.cs, ass_time_centiseconds(c.time));
  }
}

}  // namespace
}  // namespace velmora::subtitle
