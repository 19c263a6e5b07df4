#include "tk/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "testing/gui_fixture.h"

namespace {

using velmora::Kind;
using velmora::Setting;
using velmora::testing_support::TkTest;

TEST_F(TkTest, IntegerReadsTruncateRealsAndRejectNonNumbers) {
  Setting size("font_size", Kind::Integer, "56", "字号");
  size.attach(*interp);
  EXPECT_EQ(56, size.as_int());
  const struct {
    const char* text;
    long long value;
  } good[] = {{"12.9", 12},
              {"-3.7", -3},
              {"0.2", 0},
              {" 7 ", 7},
              {"012", 12},
              {"+5", 5},
              {"500", 500},
              {"1e3", 1000},
              {"-0", 0},
              {"0x1F", 31},
              {"-0b11", -3},
              {"0o17\u3000", 15},
              {"9223372036854775807", 9223372036854775807}};
  for (const auto& c : good) {
    SCOPED_TRACE(c.text);
    size.set(c.text);
    EXPECT_EQ(c.value, size.as_int());
    EXPECT_EQ(c.text, size.text());  // stored as typed
  }
  for (const char* bad : {"", "abc", "12px", "+-5", "1e400", "nan", "0x8000000000000000", "1_0"}) {
    SCOPED_TRACE(bad);
    size.set(bad);
    try {
      size.as_int();
      ADD_FAILURE() << "read did not fail";
    } catch (const std::runtime_error& e) {
      // Named as the window shows it, not by the internal key.
      EXPECT_EQ("设置「字号」的值 \"" + std::string(bad) + "\" 不是整数", e.what());
    }
    EXPECT_EQ(bad, size.text());  // the failed read keeps the text
  }
}

TEST_F(TkTest, RealReadsAndWrites) {
  Setting outline("outline_w", Kind::Real, "2.5", "描边宽");
  outline.attach(*interp);
  EXPECT_EQ(2.5, outline.as_real());
  outline.set(3.0);
  EXPECT_EQ("3.0", outline.text());
  outline.set(0.1 + 0.2);
  EXPECT_EQ("0.30000000000000004", outline.text());
  EXPECT_EQ(0.1 + 0.2, outline.as_real());
  outline.set(std::nan(""));
  EXPECT_EQ("nan", outline.text());
  EXPECT_TRUE(std::isnan(outline.as_real()));
  outline.set(7);
  EXPECT_EQ("7", outline.text());
  EXPECT_EQ(7.0, outline.as_real());
  for (const char* bad : {"", "x", "1,5", "0x1.8", "1e"}) {
    SCOPED_TRACE(bad);
    outline.set(bad);
    EXPECT_THROW(outline.as_real(), std::runtime_error);
  }
}

// Every form a field may hold reads through the one number reader: Tcl's
// bases, but plain digits in decimal, and values far beyond the double range
// however many digits spell them.
TEST_F(TkTest, RealReadsTakeEveryFormOfAField) {
  Setting outline("outline_w", Kind::Real, "2.5", "描边宽");
  outline.attach(*interp);
  const double inf = std::numeric_limits<double>::infinity();
  const std::string huge = "1" + std::string(400, '0') + "e-50";   // 1e350
  const std::string tiny = "0." + std::string(400, '0') + "1e50";  // 1e-351
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"012", 12.0},  // not Tcl's octal 10
      {"0x10", 16.0}, {" 0o17 ", 15.0}, {"1e-351", 0.0}, {"-Infinity", -inf},
      {"1e400", inf}, {huge, inf},      {tiny, 0.0},     {"0x" + std::string(300, 'F'), inf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    outline.set(c.text);
    EXPECT_EQ(c.value, outline.as_real());
  }
  // A whole number has no sign of zero, as Tcl reads it.
  outline.set("-0");
  EXPECT_FALSE(std::signbit(outline.as_real()));

  Setting size("font_size", Kind::Integer, "56", "字号");
  size.attach(*interp);
  size.set(tiny);
  EXPECT_EQ(0, size.as_int());
  size.set(huge);
  EXPECT_THROW(size.as_int(), std::runtime_error);
}

TEST_F(TkTest, EveryWriteCallsTheWatchersEvenOfTheHeldValue) {
  Setting name("style_name", Kind::Text, "Default", "样式名");
  name.attach(*interp);
  std::vector<std::string> seen;
  name.watch([&] { seen.push_back("a:" + name.text()); });
  name.watch([&] { seen.push_back("b:" + name.text()); });
  name.set("Default");
  name.set("Default");
  interp->call({"set", name.var(), "Sign"});  // a control writes through Tcl
  EXPECT_EQ((std::vector<std::string>{"a:Default", "b:Default", "a:Default", "b:Default", "a:Sign",
                                      "b:Sign"}),
            seen);
}

}  // namespace
