#include "app/app.h"

namespace velmora {

void App::_refresh_font_list() {}
void App::select_external_font() {}
void App::pick_color(Setting&) {}

}  // namespace velmora
