// Writes that fail part way (a full disk) during a conversion in the window:
// the default template and every earlier output keep their old content.

#ifndef _WIN32

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "app/app.h"
#include "core/input_paths.h"
#include "testing/gui_fixture.h"

namespace {

namespace fs = std::filesystem;
using velmora::testing_support::AppTest;

// Files may grow only to a few hundred bytes while it lives, as on a disk
// that is almost full. Every GUI test runs in a process of its own.
class SmallDisk {
 public:
  explicit SmallDisk(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    const rlimit r{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~SmallDisk() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

using WriteFaultTest = AppTest;

TEST_F(WriteFaultTest, FullDiskKeepsTheDefaultTemplateAndOldOutputs) {
  const std::string old_template = write("templates/default_style.ass", "old template\n");
  const std::string old_output = write("out/a.ass", "old output\n");
  app->inputs._add_input_paths({write("in/a.srt", "1\n00:00:01,000 --> 00:00:02,000\nhello\n")});
  app->inputs.output_dir = velmora::core::from_fs_path(fs::current_path() / "out");
  app->auto_save_default.set(1);
  app->use_template.set(0);
  {
    SmallDisk disk(300);
    app->convert_all();
    app->wait_for_batch();
  }
  const std::string log = log_text();
  EXPECT_NE(std::string::npos, log.find("[警告] 自动保存默认模板失败：")) << log;
  EXPECT_NE(std::string::npos,
            log.find("[失败] " + (fs::current_path() / "in" / "a.srt").string() + ": 无法写入 "))
      << log;
  EXPECT_EQ("old template\n", read(old_template));
  EXPECT_EQ("old output\n", read(old_output));
  for (const char* folder : {"templates", "out"})
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(std::string::npos, e.path().filename().string().find(".tmp-")) << e.path();
}

}  // namespace

#endif  // _WIN32
