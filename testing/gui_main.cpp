// Test entry for everything that needs Tk. Each test runs in a fresh,
// empty working folder so that the default template of one test (or of the
// developer's own checkout) never leaks into another.
#include <gtest/gtest.h>
#include <tcl.h>

#include <filesystem>
#include <random>
#include <string>

int main(int argc, char** argv) {
  Tcl_FindExecutable(argv[0]);
  testing::InitGoogleTest(&argc, argv);

  namespace fs = std::filesystem;
  std::random_device rd;
  const fs::path dir =
      fs::temp_directory_path() / ("velmora-test-" + std::to_string(rd()) + std::to_string(rd()));
  fs::create_directories(dir);
  fs::current_path(dir);
  const int result = RUN_ALL_TESTS();
  fs::current_path(fs::temp_directory_path());
  std::error_code ec;
  fs::remove_all(dir, ec);
  return result;
}
