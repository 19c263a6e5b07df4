#include "app/app.h"

namespace velmora {

void App::convert_all() {}
std::string App::_build_header_using_template() { return {}; }
std::string App::_build_header_custom() { return {}; }

}  // namespace velmora
