#include "app/screen_fit.h"

#include <algorithm>

#include "tk/screen.h"

namespace velmora {

void ScreenFit::_fit_to_screen() {
  auto& t = interp_;
  auto number = [&](std::initializer_list<tk::Word> words) { return std::stoi(t.call(words)); };
  t.update_idletasks();
  view_.reflow();
  t.update_idletasks();
  // Tk's maximum size is the screen less room for the window's frame; less,
  // too, whatever the work area leaves out.
  const auto max = t.split_list(t.call({"wm", "maxsize", root_}));
  int limit_w = std::stoi(max.at(0)), limit_h = std::stoi(max.at(1));
  if (const auto area = tk::work_area(t)) {
    limit_w -= number({"winfo", "screenwidth", root_}) - (*area)[2];
    limit_h -= number({"winfo", "screenheight", root_}) - (*area)[3];
  }
  // A window that is too short for the areas also makes room for the
  // scroll bar; one they fit in does not, whatever the column shows at the
  // window's present height (under Windows' work area, a bar at first).
  int natural_w = view_.without_bar([&] { return number({"winfo", "reqwidth", root_}); });
  const int natural_h = number({"winfo", "reqheight", root_});
  if (natural_h > limit_h)
    natural_w =
        std::max(natural_w, number({"winfo", "reqwidth", view_.body()}) + view_.bar_width());
  const int w = std::max(1, std::min(std::max(900, natural_w), limit_w));
  const int h = std::max(1, std::min(std::max(950, natural_h), limit_h));
  t.call({"wm", "geometry", root_, std::to_string(w) + "x" + std::to_string(h)});
}

}  // namespace velmora
