// Every prefix of a real template, as a file cut off by a full disk would be:
// the settings line reads as nothing until its JSON object is whole, and as
// the whole file's from then on.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "template/settings_line.h"
#include "testing/files.h"

namespace velmora::tmpl {
namespace {

TEST(SettingsLineOnPrefixes, NothingUntilTheObjectIsWhole) {
  const std::string text = testing_support::read_bytes(std::filesystem::path(VELMORA_SOURCE_DIR) /
                                                       "testdata" / "golden" / "wrap-template.ass");
  const std::optional<Mapping> whole = parse_tkcfg_from_ass(text);
  ASSERT_TRUE(whole && !whole->empty());
  const size_t line = text.find(";TKCFG=");
  const size_t object_end = text.find("}\n", line) + 1;
  ASSERT_NE(line, std::string::npos);
  for (size_t n = 0; n <= text.size(); ++n) {
    std::optional<Mapping> cfg;
    ASSERT_NO_THROW(cfg = parse_tkcfg_from_ass(std::string_view(text).substr(0, n))) << n;
    ASSERT_EQ(cfg.has_value(), n >= object_end) << "cut at " << n;
    if (cfg) {
      ASSERT_EQ(cfg->members, whole->members) << "cut at " << n;
    }
  }
}

}  // namespace
}  // namespace velmora::tmpl
