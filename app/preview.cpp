#include "app/app.h"

namespace velmora {

void App::open_preview_window() {}
void App::_on_close_preview() {}

void App::_bind_live_refresh() {
  for (Setting* s : watched_settings()) s->watch([this] { _refresh_preview_if_open(); });
}

void App::_refresh_preview_if_open() {
  if (!preview_win) return;
}

}  // namespace velmora
