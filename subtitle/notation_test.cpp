#include "subtitle/notation.h"

#include <gtest/gtest.h>

#include <limits>

namespace subtitle {
namespace {

TEST(FormatReal, ShortestRoundTripWithPointZeroAndExponentBounds) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},           {-0.0, "-0.0"},        {2.5, "2.5"},
      {3.0, "3.0"},           {20.0, "20.0"},        {-3.7, "-3.7"},
      {0.1, "0.1"},           {0.1 + 0.2, "0.30000000000000004"},
      {1e-4, "0.0001"},       {1e-5, "1e-05"},       {1.5e-7, "1.5e-07"},
      {1e15, "1000000000000000.0"},                  {1e16, "1e+16"},
      {1.2345678901234568e17, "1.2345678901234568e+17"},
      {-1e16, "-1e+16"},      {1e300, "1e+300"},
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
}  // namespace subtitle
