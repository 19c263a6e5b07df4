#include "testing/gui_fixture.h"

namespace testing_support {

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
  app.reset();
  interp.reset();
}

void AppTest::make_app() {
  if (with_drops) velmora::load_drop_extension(*interp);
  auto scripted = std::make_unique<ScriptedDialogs>();
  dialogs = scripted.get();
  app = std::make_unique<velmora::App>(*interp, std::move(scripted));
  interp->update();
}

std::string AppTest::log_text() { return interp->call({app->txt_log, "get", "1.0", "end-1c"}); }

}  // namespace testing_support
