#include "app/start_options.h"

#include <gtest/gtest.h>

namespace {

using velmora::parse_start_options;
using velmora::user_data_folder;

TEST(StartOptions, OptionsAndInputs) {
  const auto o = parse_start_options({"a.srt", "--data-folder", "-", "dir/", "--", "--help", "-x"});
  EXPECT_TRUE(o.data_folder);
  EXPECT_FALSE(o.help);
  // After "--" names that look like options are files.
  EXPECT_EQ((std::vector<std::string>{"a.srt", "-", "dir/", "--help", "-x"}), o.inputs);

  EXPECT_TRUE(parse_start_options({"-h"}).help);
  const auto none = parse_start_options({});
  EXPECT_FALSE(none.data_folder);
  EXPECT_TRUE(none.inputs.empty());
}

TEST(StartOptions, UnknownOptionIsAnError) {
  for (const char* bad : {"-x", "--data-dir", "--data-folder=x"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parse_start_options({bad}), velmora::StartUsageError);
  }
}

TEST(StartOptions, DataFolderFollowsTheXdgRules) {
  namespace fs = std::filesystem;
#ifdef _WIN32
#define ROOT "C:"
#else
#define ROOT ""
#endif
  const struct {
    const char* xdg;
    const char* home;
    std::optional<fs::path> expected;
  } cases[] = {
      {ROOT "/x/data", ROOT "/home/u", fs::path(ROOT "/x/data") / "velmora"},
      {nullptr, ROOT "/home/u", fs::path(ROOT "/home/u") / ".local" / "share" / "velmora"},
      // Empty or relative XDG_DATA_HOME is ignored.
      {"", ROOT "/home/u", fs::path(ROOT "/home/u") / ".local" / "share" / "velmora"},
      {"rel/data", ROOT "/home/u", fs::path(ROOT "/home/u") / ".local" / "share" / "velmora"},
      {nullptr, nullptr, std::nullopt},
      {"", "relative-home", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(c.expected, user_data_folder(c.xdg, c.home));
  }
}

}  // namespace
