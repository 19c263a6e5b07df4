#include "app/app.h"

namespace velmora {

void App::_apply_template_cfg_if_any(const std::string&) {}
void App::select_ass_template() {}
void App::_toggle_template() {}
void App::save_current_as_template() {}
void App::_populate_from_template_style() {}
void App::_try_load_default_template() {}

}  // namespace velmora
