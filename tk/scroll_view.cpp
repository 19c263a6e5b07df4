#include "tk/scroll_view.h"

#include <tk.h>

#include <algorithm>
#include <cmath>

namespace velmora::tk {

ScrollView::ScrollView(Interp& interp, std::string view, std::string body,
                       const std::string& prefix)
    : interp_(interp), view_(std::move(view)), body_(std::move(body)), bar_(view_ + ".bar") {
  auto command = [&](const std::string& name, Interp::Command c) {
    const std::string full = prefix + name;
    interp_.create_command(full, std::move(c));
    commands_.push_back(full);
    return full;
  };
  const std::string on_bar = command("scroll_bar", [this](const std::vector<std::string>& args) {
    on_scrollbar(args);
    return std::string();
  });
  const std::string on_reflow = command("scroll_reflow", [this](const std::vector<std::string>&) {
    reflow();
    return std::string();
  });
  // Answers 1 when the wheel moved the column, so that the binding stops
  // there and a spin box under the pointer keeps its value.
  command("scroll_wheel", [this](const std::vector<std::string>& args) {
    if (args.size() != 1 || !scrolls_) return std::string("0");
    const double delta = std::stod(args[0]);
    // X11 sends ±1 per notch (buttons 4 and 5); Windows and macOS send
    // multiples of 120 or small steps.
    const int notches =
        std::abs(delta) >= 120 ? static_cast<int>(delta / 120) : (delta > 0 ? 1 : -1);
    scroll_lines(-3 * notches);
    return std::string("1");
  });
  command("scroll_show", [this](const std::vector<std::string>& args) {
    if (args.size() == 1) show(args[0]);
    return std::string();
  });
  tag_ = prefix + "scroll";

  interp_.call({"ttk::frame", view_});
  interp_.call({"ttk::scrollbar", bar_, "-orient", "vertical", "-command", on_bar});
  interp_.call({"ttk::frame", body_});
  for (const std::string& w : {view_, body_}) interp_.call({"bind", w, "<Configure>", on_reflow});
  interp_.call({"bind", tag_, "<Button-4>", "if {[" + prefix + "scroll_wheel 1]} break"});
  interp_.call({"bind", tag_, "<Button-5>", "if {[" + prefix + "scroll_wheel -1]} break"});
  interp_.call({"bind", tag_, "<MouseWheel>", "if {[" + prefix + "scroll_wheel %D]} break"});
  interp_.call({"bind", tag_, "<FocusIn>", prefix + "scroll_show %W"});
}

ScrollView::~ScrollView() {
  for (const auto& name : commands_) Tcl_DeleteCommand(interp_.get(), name.c_str());
}

int ScrollView::number(std::initializer_list<Word> words) { return std::stoi(interp_.call(words)); }

void ScrollView::follow_wheel_and_focus(const std::string& widget) {
  const std::string cls = interp_.call({"winfo", "class", widget});
  if (cls != "Listbox" && cls != "Text") {
    auto tags = interp_.split_list(interp_.call({"bindtags", widget}));
    if (std::find(tags.begin(), tags.end(), tag_) == tags.end()) {
      // Before the class for the value widgets (the column wins the wheel
      // while it scrolls), after it for the rest.
      const bool before = cls == "TSpinbox" || cls == "TCombobox";
      const auto at = std::find(tags.begin(), tags.end(), cls);
      tags.insert(at == tags.end() ? tags.end() : (before ? at : at + 1), tag_);
      interp_.call({"bindtags", widget, tags});
    }
  }
  for (const auto& child : interp_.split_list(interp_.call({"winfo", "children", widget})))
    if (interp_.call({"winfo", "toplevel", child}) == interp_.call({"winfo", "toplevel", widget}))
      follow_wheel_and_focus(child);
}

int ScrollView::bar_width() { return number({"winfo", "reqwidth", bar_}); }

int ScrollView::without_bar(const std::function<int()>& measure) {
  if (!scrolls_) return measure();
  const int body = number({"winfo", "reqwidth", body_});
  interp_.call({view_, "configure", "-width", body});
  interp_.update_idletasks();
  const int measured = measure();
  interp_.call({view_, "configure", "-width", body + bar_width()});
  interp_.update_idletasks();
  return measured;
}

void ScrollView::reflow() {
  content_ = number({"winfo", "reqheight", body_});
  height_ = number({"winfo", "height", view_});
  const bool scrolls = height_ > 1 && content_ > height_;
  // The viewport asks for the column's size (and the bar's width while it
  // shows), so that the window's natural size is that of the whole column.
  const int width = number({"winfo", "reqwidth", body_}) + (scrolls ? bar_width() : 0);
  if (number({view_, "cget", "-height"}) != content_ || number({view_, "cget", "-width"}) != width)
    interp_.call({view_, "configure", "-height", content_, "-width", width});
  if (scrolls != scrolls_) {
    scrolls_ = scrolls;
    if (scrolls_)
      interp_.call({"place", bar_, "-relx", 1, "-x", 0, "-y", 0, "-anchor", "ne", "-relheight", 1});
    else
      interp_.call({"place", "forget", bar_});
  }
  move_to(offset_);
}

void ScrollView::move_to(int offset) {
  if (!scrolls_) {
    offset_ = 0;
    // The column fills the viewport, so that frames that grow take any
    // height to spare.
    interp_.call({"place", body_, "-in", view_, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1,
                  "-width", 0, "-height", 0});
    interp_.call({bar_, "set", 0, 1});
    return;
  }
  offset_ = std::clamp(offset, 0, content_ - height_);
  interp_.call({"place", body_, "-in", view_, "-x", 0, "-y", -offset_, "-relwidth", 1, "-relheight",
                0, "-width", -bar_width(), "-height", content_});
  interp_.call({bar_, "set", static_cast<double>(offset_) / content_,
                static_cast<double>(offset_ + height_) / content_});
}

void ScrollView::scroll_lines(int lines) {
  const int line = number({"font", "metrics", "TkDefaultFont", "-linespace"});
  move_to(offset_ + lines * line);
}

void ScrollView::on_scrollbar(const std::vector<std::string>& args) {
  if (!scrolls_ || args.empty()) return;
  if (args[0] == "moveto" && args.size() >= 2) {
    move_to(static_cast<int>(std::lround(std::stod(args[1]) * content_)));
  } else if (args[0] == "scroll" && args.size() >= 3) {
    const int n = std::stoi(args[1]);
    if (args[2] == "pages")
      move_to(offset_ + n * std::max(1, height_ * 9 / 10));
    else
      scroll_lines(n);
  }
}

void ScrollView::show(const std::string& widget) {
  if (!scrolls_ || interp_.call({"winfo", "exists", widget}) != "1") return;
  const int top = number({"winfo", "rooty", widget}) - number({"winfo", "rooty", body_});
  const int bottom = top + number({"winfo", "height", widget});
  if (top < offset_)
    move_to(top);
  else if (bottom > offset_ + height_)
    move_to(std::min(top, bottom - height_));
}

}  // namespace velmora::tk
