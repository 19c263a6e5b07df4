#include "app/app.h"

#include <algorithm>

#include "app/batch_run.h"

namespace velmora {

namespace {

// Shown in the title bar beside the name.
constexpr const char* kWebAddress = "https://velmora.app";

}  // namespace

App::App(tk::Interp& interp_, std::unique_ptr<Dialogs> dialogs_)
    : interp(interp_), dialogs(std::move(dialogs_)) {
  // 1. The main window.
  interp.call({"wm", "title", root, std::string("Velmora   ") + kWebAddress});
  interp.call({"wm", "geometry", root, "900x950"});

  // 2. Plain state starts empty (member initialisers).

  // 3. and 4. The settings, preview_text last, after the preview fields.
  for (Setting* s : all_settings()) {
    if (s == &preview_text) break;
    s->attach(interp);
  }
  preview_win.reset();
  preview_canvas.reset();
  preview_bg = "#101010";
  preview_text.attach(interp);
  preview_exact.attach(interp);
  preview_exact.watch([this] { _refresh_preview_if_open(); });

  // 5. Installed font families.
  try {
    font_families = installed_font_families();
  } catch (const tk::Error&) {
    font_families.clear();
  }

  // 6. to 8.
  _build_ui();
  _bind_live_refresh();
  _try_load_default_template();
}

App::~App() {
  // A batch still running stops after its files in progress, which are
  // written whole; its other results have no window left to go to.
  if (batch_ && !batch_->poll_id.empty()) {
    try {
      interp.call({"after", "cancel", batch_->poll_id});
    } catch (...) {
      // The interpreter is going too; the poll goes with it.
    }
  }
  batch_.reset();
  // The rooms' commands go after this, with the rooms.
  interp.set_command_error_sink(nullptr);
}

std::array<Setting*, tmpl::SETTINGS.size()> App::all_settings() {
  std::array<Setting*, tmpl::SETTINGS.size()> out;
  for (size_t i = 0; i < settings.size(); ++i) out[i] = &settings[i];
  return out;
}

std::array<Setting*, tmpl::WATCHED_COUNT> App::watched_settings() {
  std::array<Setting*, tmpl::WATCHED_COUNT> out;
  size_t n = 0;
  for (const tmpl::SettingRow& row : tmpl::SETTINGS)
    if (row.watched) out[n++] = &setting(row);
  return out;
}

}  // namespace velmora
