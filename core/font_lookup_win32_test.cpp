// Installed fonts on Windows: the fixtures are installed into the user's
// fonts folder, as Windows does for a user without administrator rights,
// and looked up there.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/font_embed.h"

namespace {

namespace fs = std::filesystem;
using velmora::core::find_installed_font;

fs::path fixture(const std::string& name) {
  return fs::path(std::string(VELMORA_SOURCE_DIR) + "/testdata/fonts/" + name);
}

fs::path user_fonts_folder() {
  wchar_t local[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local) != S_OK)
    return {};
  return fs::path(local) / L"Microsoft" / L"Windows" / L"Fonts";
}

// The lookup reads the folders once per process, so the fonts go in before
// any test runs. A file that is no font lies among them, as stray files do.
class InstalledFixtures : public ::testing::Environment {
 public:
  static fs::path installed(const std::string& name) {
    return user_fonts_folder() / ("velmora-test-" + name);
  }

  void SetUp() override {
    fs::create_directories(user_fonts_folder());
    for (const char* name : kFiles)
      fs::copy_file(fixture(name), installed(name), fs::copy_options::overwrite_existing);
  }

  void TearDown() override {
    std::error_code ec;
    for (const char* name : kFiles) fs::remove(installed(name), ec);
  }

 private:
  static constexpr const char* kFiles[] = {"lookup_regular.ttf", "lookup_bold.ttf",
                                           "lookup_light.ttf", "lookup_pair.ttc", "not_a_font.ttf"};
};

[[maybe_unused]] ::testing::Environment* const installed_fixtures =
    ::testing::AddGlobalTestEnvironment(new InstalledFixtures);

TEST(InstalledFontWindows, FindsTheFaceByAnyFamilyNameAndStyle) {
  struct Case {
    const char* family;
    bool bold;
    bool italic;
    const char* file;
    unsigned index;
  };
  const Case cases[] = {
      {"Velmora Lookup Fixture", false, false, "lookup_regular.ttf", 0},
      {"vELMORA lookup FIXTURE", false, false, "lookup_regular.ttf", 0},
      {"寻字测试体", false, false, "lookup_regular.ttf", 0},
      {"寻字测试体", true, false, "lookup_bold.ttf", 0},
      {"Velmora Lookup Fixture", true, false, "lookup_bold.ttf", 0},
      // No italic face: the renderer slants the upright one.
      {"Velmora Lookup Fixture", false, true, "lookup_regular.ttf", 0},
      {"Velmora Lookup Fixture", true, true, "lookup_bold.ttf", 0},
      // The light face's own family name (ID 1) finds it.
      {"Velmora Lookup Fixture Light", false, false, "lookup_light.ttf", 0},
      {"velmora lookup second", false, false, "lookup_pair.ttc", 1},
      {"Velmora Lookup First", true, false, "lookup_pair.ttc", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + (c.bold ? " bold" : "") + (c.italic ? " italic" : ""));
    const auto face = find_installed_font(c.family, c.bold, c.italic);
    ASSERT_TRUE(face.has_value());
    const fs::path found(std::u8string(face->path.begin(), face->path.end()));
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(found, InstalledFixtures::installed(c.file), ec))
        << face->path << " " << ec.message();
    EXPECT_EQ(c.index, face->index);
  }
}

TEST(InstalledFontWindows, NothingForAFamilyNoFaceHas) {
  for (const char* family : {"Velmora Lookup", "Velmora Lookup Fixture Bold", "寻字测试", ""})
    EXPECT_FALSE(find_installed_font(family).has_value()) << family;
}

}  // namespace
