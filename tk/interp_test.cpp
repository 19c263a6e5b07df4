/*
 * Checks the Tcl wrapper against a real interpreter, a new one for each test from TkTest. The
 * first tests cover values crossing between C++ and Tcl: text, words, command results and lists.
 * The last two follow errors that have no caller, which surface only when update() runs the event
 * loop, so they capture standard error around it.
 */
#include "tk/interp.h"

#include <gtest/gtest.h>

#include "testing/gui_fixture.h"

namespace {

using velmora::testing_support::TkTest;

TEST_F(TkTest, TextSurvivesTheBoundaryUnchanged) {
  const std::string texts[] = {"",
                               "plain",
                               "中文 字幕",
                               std::string("a\0b", 3),
                               "\U0001F600 emoji",
                               "{brace",
                               "$dollar [cmd] \\back"};
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    interp->set_var("::v", text);
    EXPECT_EQ(text, interp->get_var("::v"));
    // set returns the new value, so this checks the path through call as well as the variable
    // functions.
    EXPECT_EQ(text, interp->call({"set", "::w", text}));
  }
}

TEST_F(TkTest, WordsAreNeverEvaluatedAsScript) {
  interp->eval("set ::hit 0");
  const std::string hostile = "[set ::hit 1]";
  interp->call({"set", "::x", hostile});
  // Had the word been run as script, the variable would now be 1.
  EXPECT_EQ("0", interp->get_var("::hit"));
  EXPECT_EQ(hostile, interp->get_var("::x"));
  // A list word keeps its items apart however they look.
  EXPECT_EQ("2", interp->call({"llength", std::vector<std::string>{"a b", "{c"}}));
}

TEST_F(TkTest, CommandsTurnExceptionsIntoTclErrors) {
  interp->create_command("::greet", [](const std::vector<std::string>& args) {
    if (args.empty()) throw std::runtime_error("需要一个名字");
    return "hi " + args[0];
  });
  EXPECT_EQ("hi 字", interp->call({"::greet", "字"}));
  // The message must arrive unchanged after going from exception to Tcl result and back to Error.
  try {
    interp->call({"::greet"});
    FAIL() << "no error";
  } catch (const velmora::tk::Error& e) {
    EXPECT_STREQ("需要一个名字", e.what());
  }
}

TEST_F(TkTest, SplitListUsesTclNotation) {
  EXPECT_EQ((std::vector<std::string>{"/a b/c.srt", "/d.txt"}),
            interp->split_list("{/a b/c.srt} /d.txt"));
  EXPECT_THROW(interp->split_list("{unclosed"), velmora::tk::Error);
}

TEST_F(TkTest, WatcherFailureNeverReachesTheWriterAndStaysOffTheSink) {
  interp->install_error_report();
  std::vector<std::string> sunk;
  interp->set_command_error_sink([&](const std::string& line) { sunk.push_back(line); });
  int calls = 0;
  velmora::tk::WriteTrace trace(*interp, "::watched", [&] {
    ++calls;
    throw std::runtime_error("half-typed colour");
  });
  testing::internal::CaptureStderr();
  // The write succeeds and returns its value although the watcher throws each time.
  EXPECT_EQ("x", interp->call({"set", "::watched", "x"}));
  EXPECT_EQ("x", interp->call({"set", "::watched", "x"}));  // same value: called again
  // The reports are still queued; without this, standard error would be empty when read below.
  interp->update();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(2, calls);
  EXPECT_NE(std::string::npos, err.find("half-typed colour"));
  EXPECT_TRUE(sunk.empty());
}

TEST_F(TkTest, CommandErrorIsReportedOnStderrAndSunk) {
  interp->install_error_report();
  std::vector<std::string> sunk;
  interp->set_command_error_sink([&](const std::string& line) { sunk.push_back(line); });
  interp->create_command("::boom", [](const std::vector<std::string>&) -> std::string {
    throw std::runtime_error("字号 不是整数");
  });
  testing::internal::CaptureStderr();
  // Run from the event loop, the command has no C++ caller to throw to, so its failure becomes a
  // background error.
  interp->eval("after idle ::boom");
  interp->update();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("字号 不是整数"));
  // Unlike a watcher's failure, this one carries no watcher code and so reaches the sink, once and
  // with the prefix.
  EXPECT_EQ((std::vector<std::string>{"[错误] 字号 不是整数"}), sunk);
}

}  // namespace
