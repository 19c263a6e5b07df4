#include "core/batch.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(OutputPath, InputNameLessItsLastExtensionInTheOutputFolder) {
  const struct {
    const char* in;
    const char* dir;
    const char* out;
  } cases[] = {
      {"/subs/a.srt", "/out", "/out/a.ass"},
      {"/subs/ep.01.txt", "/out/", "/out/ep.01.ass"},
      {"/elsewhere/b.ass", "/out", "/out/b.ass"},
      {"/subs/第1集.SRT", "/输出", "/输出/第1集.ass"},
      {"/subs/.hidden.txt", "/out", "/out/.hidden.ass"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, output_path_for(c.in, c.dir));
  }
}

TEST(MakeEvents, TxtLinesAreSplitAtEveryLineEndAndStrippedAtTheirEnd) {
  BatchJob job;
  job.style_name = "S";
  job.txt_timing = [] { return TxtTiming{2.0, 0.5, 1.0}; };
  EXPECT_EQ(
      "Dialogue: 0,0:00:01.00,0:00:03.00,S,,0,0,0,,  one\n"
      "Dialogue: 0,0:00:03.50,0:00:05.50,S,,0,0,0,,two\n"
      "Dialogue: 0,0:00:06.50,0:00:08.50,S,,0,0,0,,three\n",  // the empty line adds a gap
      make_events(".txt", "  one \t\r\ntwo\u3000\r\rthree\n", job));
  job.txt_timing = []() -> TxtTiming { throw std::runtime_error("bad duration"); };
  EXPECT_THROW(make_events(".txt", "x", job), std::runtime_error);
  EXPECT_EQ("", make_events(".srt", "x", job));  // timing is for TXT files only
}

}  // namespace
}  // namespace core
