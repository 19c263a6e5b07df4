#include "app/app.h"

namespace velmora {

// The input list, the drop zone and the output folder are built next.
void App::_setup_drop_zone() {}
std::vector<std::string> App::_parse_drop_paths(const std::string&) { return {}; }
void App::_on_drop_files(const std::string&) {}
std::vector<std::string> App::_collect_supported_files(const std::string&) { return {}; }
void App::_add_input_paths(const std::vector<std::string>&, const std::string&) {}
void App::_refresh_input_label() {}
void App::select_input_folder() {}
void App::remove_selected_inputs() {}
void App::select_input_files() {}
void App::select_output_dir() {}
void App::clear_inputs() {}

}  // namespace velmora
