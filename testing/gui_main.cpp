// Test entry for everything that needs Tk. Each test runs in a fresh,
// empty working folder so that the default template of one test (or of the
// developer's own checkout) never leaks into another, also where one process
// runs every test (under Wine each process start costs seconds).
#include <gtest/gtest.h>
#include <tcl.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

class FreshWorkingFolder : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    std::random_device rd;
    dir_ =
        fs::temp_directory_path() / ("velmora-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void OnTestEnd(const testing::TestInfo&) override {
    fs::current_path(fs::temp_directory_path());
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

}  // namespace

int main(int argc, char** argv) {
  Tcl_FindExecutable(argv[0]);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new FreshWorkingFolder);
  return RUN_ALL_TESTS();
}
