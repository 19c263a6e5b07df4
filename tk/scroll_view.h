#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tk/interp.h"

namespace velmora::tk {

/// A column of frames that scrolls when its viewport is shorter than they
/// are, with a scroll bar that shows only then and the mouse wheel.
///
/// The frames keep their own short paths (".panel", not ".view.panel"):
/// `body` is a sibling of theirs that they are packed into, placed inside
/// `view` and moved up as the column scrolls. X clips a window only by its
/// X parent, so the part of the column below the viewport must be covered:
/// whatever is packed below the viewport has to be stacked above the frames
/// (created after them).
class ScrollView {
 public:
  /// Creates `view` (the viewport, for the caller to pack), `view`.bar and
  /// `body`, all plain frames; `prefix` names their Tcl commands.
  ScrollView(Interp& interp, std::string view, std::string body, const std::string& prefix);
  ~ScrollView();
  ScrollView(const ScrollView&) = delete;
  ScrollView& operator=(const ScrollView&) = delete;

  const std::string& view() const { return view_; }
  /// What frames of the column are packed into (pack -in).
  const std::string& body() const { return body_; }

  /// Lets the wheel scroll the column over `widget` and everything below it
  /// that exists now, and brings a widget that takes the keyboard focus into
  /// view. Lists and texts keep the wheel for their own lines; spin boxes
  /// and combo boxes keep it for their values while the column fits.
  void follow_wheel_and_focus(const std::string& widget);

  /// Lays the column out for the current sizes; Tk calls it on every change.
  void reflow();
  /// Moves the column by `lines` lines of the default font (negative: up).
  void scroll_lines(int lines);
  /// Shows `widget` (a widget inside the column) whole, or its top when it
  /// is taller than the viewport.
  void show(const std::string& widget);

  /// Pixels of the column above the viewport.
  int offset() const { return offset_; }
  /// Whether the column is taller than its viewport.
  bool scrolls() const { return scrolls_; }
  /// The width the scroll bar takes when it shows.
  int bar_width();
  /// What `measure` gives while the viewport asks for no room for the bar,
  /// as it would at a height the whole column fits in.
  int without_bar(const std::function<int()>& measure);

 private:
  int number(std::initializer_list<Word> words);
  void move_to(int offset);
  void on_scrollbar(const std::vector<std::string>& args);

  Interp& interp_;
  std::string view_, body_, bar_;
  std::vector<std::string> commands_;
  std::string tag_;
  int offset_ = 0;
  int content_ = 0;
  int height_ = 0;
  bool scrolls_ = false;
};

}  // namespace velmora::tk
