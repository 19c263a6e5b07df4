#include "app/app.h"

#include <algorithm>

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
  interp.set_command_error_sink(nullptr);
  for (const auto& name : commands_) Tcl_DeleteCommand(interp.get(), name.c_str());
}

std::array<Setting*, 38> App::all_settings() {
  return {&style_name,
          &font_name,
          &external_font_path,
          &font_size,
          &primary_hex,
          &secondary_hex,
          &outline_hex,
          &back_hex,
          &alpha_primary,
          &alpha_secondary,
          &alpha_outline,
          &alpha_back,
          &bold,
          &italic,
          &underline,
          &strikeout,
          &scalex,
          &scaley,
          &spacing,
          &angle,
          &borderstyle,
          &outline_w,
          &shadow_w,
          &alignment,
          &margin_l,
          &margin_r,
          &margin_v,
          &playresx,
          &playresy,
          &per_line_sec,
          &gap_sec,
          &start_offset,
          &wrap_enabled,
          &wrap_units,
          &use_template,
          &template_style_name,
          &auto_save_default,
          &preview_text};
}

std::array<Setting*, 31> App::watched_settings() {
  return {&style_name,  &font_name, &font_size,     &primary_hex,     &secondary_hex,
          &outline_hex, &back_hex,  &alpha_primary, &alpha_secondary, &alpha_outline,
          &alpha_back,  &bold,      &italic,        &underline,       &strikeout,
          &scalex,      &scaley,    &spacing,       &angle,           &borderstyle,
          &outline_w,   &shadow_w,  &alignment,     &margin_l,        &margin_r,
          &margin_v,    &playresx,  &playresy,      &use_template,    &template_style_name,
          &preview_text};
}

std::string App::command(const std::string& name, std::function<void()> action) {
  return command_with_args(
      name, [action = std::move(action)](const std::vector<std::string>&) { action(); });
}

std::string App::command_with_args(const std::string& name,
                                   std::function<void(const std::vector<std::string>&)> action) {
  const std::string full = "::velmora::cmd::" + name;
  interp.create_command(full, [action = std::move(action)](const std::vector<std::string>& args) {
    action(args);
    return std::string();
  });
  commands_.push_back(full);
  return full;
}

}  // namespace velmora
