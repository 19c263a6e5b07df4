/*
 * Sets up the interpreter and App for GUI tests, and helps them with files and log text. SetUp
 * creates the interpreter, then calls make_app() unless app_in_setup() is false. Both log_text()
 * and the dialogs pointer need that App to exist.
 */
#include "testing/gui_fixture.h"

#include "core/files.h"
#include "core/input_paths.h"
#include "testing/files.h"

namespace velmora::testing_support {

void TkTest::SetUp() {
  interp = std::make_unique<tk::Interp>();
  interp->init_tk();
  interp->install_error_report();
}

void AppTest::SetUp() {
  TkTest::SetUp();
  if (app_in_setup()) make_app();
}

void AppTest::TearDown() {
  // The App was built on *interp, so it must go first; dialogs dangles from here on.
  app.reset();
  interp.reset();
}

void AppTest::make_app() {
  if (with_drops) velmora::load_drop_extension(*interp);
  auto scripted = std::make_unique<ScriptedDialogs>();
  // Taken before the move, which leaves scripted null.
  dialogs = scripted.get();
  app = std::make_unique<velmora::App>(*interp, std::move(scripted));
  interp->update();
}

std::string AppTest::write(const std::string& relative, const std::string& bytes) {
  // UTF-8 names through to_fs_path: Windows would read a plain string in its
  // ANSI code page.
  const std::filesystem::path p = std::filesystem::current_path() / core::to_fs_path(relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  return core::normalize_path(core::from_fs_path(p));
}

std::string AppTest::read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const std::string_view end = core::kNativeLineEnd;
  // Stepping past each new LF ends the scan: with CRLF, "a\r\nb" matches at 1 and resumes at 2.
  for (size_t at = 0; end != "\n" && (at = text.find(end, at)) != std::string::npos; ++at)
    text.replace(at, end.size(), "\n");
  return text;
}

std::string AppTest::log_text() {
  return without_font_lines(interp->call({app->log_panel.txt_log, "get", "1.0", "end-1c"}));
}

}  // namespace velmora::testing_support
