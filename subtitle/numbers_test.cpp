#include "subtitle/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace velmora::subtitle {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr NumberSyntax kAnyDigits{.any_digits = true};
constexpr NumberSyntax kRadix{.radix_prefixes = true};

std::string zeros(size_t n) { return std::string(n, '0'); }

// The value as a text that tells -0.0 from 0.0 and names NaN, so a table row
// shows what went wrong.
std::string shown(std::optional<double> x) {
  if (!x) return "none";
  if (std::isnan(*x)) return "nan";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", *x);
  return buf;
}

TEST(ReadReal, Table) {
  const struct {
    std::string text;
    std::optional<double> value;
    NumberSyntax syntax = {};
  } cases[] = {
      {"56", 56},
      {"2.5", 2.5},
      {"-2.5", -2.5},
      {"+2.5", 2.5},
      {".5", 0.5},
      {"5.", 5},
      {"1e2", 100},
      {"1E+02", 100},
      {"25e-1", 2.5},
      {"-0", -0.0},
      {"0.1", 0.1},
      {"007", 7},
      {"1e-310", 1e-310},  // subnormal, still a value
      // Beyond the range, however written: the place of the first
      // significant digit decides.
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0},
      {"-1e-400", -0.0},
      {"2e-324", 0},                      // below half the least subnormal
      {"1" + zeros(400) + "e-50", kInf},  // 1e350
      {"0." + zeros(400) + "1e50", 0},    // 1e-351
      {"1e-351", 0},
      {"0." + zeros(300) + "1", 1e-301},  // within the range, long written
      {"1" + zeros(300), 1e300},
      {"1" + zeros(309), kInf},
      {"0." + zeros(400) + "1e+999999999999999999999", kInf},
      {"1e-999999999999999999999", 0},
      {"0e999999", 0},
      {"0." + zeros(500), 0},
      // Words, any case, with a sign.
      {"inf", kInf},
      {"-Infinity", -kInf},
      {"+INF", kInf},
      {"nan", kNaN},
      {"-NaN", kNaN},
      // Not numbers.
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"+-5", std::nullopt},
      {"--5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"e5", std::nullopt},
      {"1.5.2", std::nullopt},
      {"1,5", std::nullopt},
      {" 5", std::nullopt},  // callers trim
      {"5 ", std::nullopt},
      {"infinit", std::nullopt},
      {"nan(1)", std::nullopt},
      {"1_000", std::nullopt},
      {"0x10", std::nullopt},
      {"0x1p3", std::nullopt},
      {"５６", std::nullopt},
      // Digits of any script where Style lines allow them; nothing else
      // non-ASCII.
      {"５６.５", 56.5, kAnyDigits},
      {"\u0661\u0662", 12, kAnyDigits},
      {"-１e２", -100, kAnyDigits},
      {"5\u3000", std::nullopt, kAnyDigits},
      {"\xff", std::nullopt, kAnyDigits},
      // The bases Tcl reads, where the window's fields allow them.
      {"0x10", 16, kRadix},
      {"-0X1f", -31, kRadix},
      {"0o17", 15, kRadix},
      {"+0B101", 5, kRadix},
      {"012", 12, kRadix},  // decimal, not Tcl's octal
      {"0e5", 0, kRadix},
      {"0x" + std::string(20, 'F'), 0x1p80, kRadix},  // rounded to the nearest
      {"0x20000000000001000", 0x1p65, kRadix},        // a tie goes to the even one
      {"0x20000000000001001", 0x1p65 + 0x1p13, kRadix},
      {"0b1" + std::string(1100, '0'), kInf, kRadix},
      {"0x" + std::string(300, 'F'), kInf, kRadix},
      {"0x", std::nullopt, kRadix},
      {"0x1.8", std::nullopt, kRadix},
      {"0o8", std::nullopt, kRadix},
      {"0b2", std::nullopt, kRadix},
      {"0x-1", std::nullopt, kRadix},
      {"0d12", std::nullopt, kRadix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size() > 40
                     ? c.text.substr(0, 20) + "..." + c.text.substr(c.text.size() - 20)
                     : c.text);
    EXPECT_EQ(shown(c.value), shown(read_real(c.text, c.syntax)));
  }
}

TEST(ReadInteger, Table) {
  constexpr long long kMax = std::numeric_limits<long long>::max();
  constexpr long long kMin = std::numeric_limits<long long>::min();
  const struct {
    std::string text;
    std::optional<long long> value;
    NumberSyntax syntax = {};
  } cases[] = {
      {"0", 0},
      {"-1", -1},
      {"+5", 5},
      {"-0", 0},
      {"012", 12},
      {zeros(400) + "7", 7},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"1" + zeros(400), std::nullopt},
      {"1.0", std::nullopt},
      {"1e2", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+-5", std::nullopt},
      {" 5", std::nullopt},
      {"0x10", std::nullopt},
      {"１２", std::nullopt},
      {"１２", 12, kAnyDigits},
      {"-\u0663", -3, kAnyDigits},
      {"1\u00b2", std::nullopt, kAnyDigits},  // a superscript is no decimal digit
      {"0x10", 16, kRadix},
      {"-0x8000000000000000", kMin, kRadix},
      {"0x8000000000000000", std::nullopt, kRadix},
      {"0O777", 511, kRadix},
      {"0b" + std::string(63, '1'), kMax, kRadix},
      {"08", 8, kRadix},
      {"0xg", std::nullopt, kRadix},
      {"0b", std::nullopt, kRadix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, read_integer(c.text, c.syntax));
  }
}

}  // namespace
}  // namespace velmora::subtitle
