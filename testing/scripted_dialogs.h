#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tk/dialogs.h"

namespace velmora::testing_support {

/// Dialogs that answer from queues filled by the test and record every call.
/// A dialog asked with an empty queue counts as cancelled.
class ScriptedDialogs : public velmora::Dialogs {
 public:
  struct Call {
    std::string kind;  // "open_file", "info", ...
    std::string title;
    std::string text;  // message, initial file or initial colour
    std::vector<velmora::FileType> types;
    std::string default_extension;
  };

  std::vector<Call> calls;
  std::deque<std::optional<std::string>> paths;     // open_file, choose_folder, save_file
  std::deque<std::vector<std::string>> path_lists;  // open_files
  std::deque<std::optional<velmora::Rgb>> colors;   // choose_color
  /// choose_color throws for these initial texts, as Tk does for a bad colour.
  std::vector<std::string> bad_colors;

  std::optional<std::string> open_file(const std::string& title,
                                       const std::vector<velmora::FileType>& types) override {
    calls.push_back({"open_file", title, "", types, ""});
    return next(paths);
  }
  std::vector<std::string> open_files(const std::string& title,
                                      const std::vector<velmora::FileType>& types) override {
    calls.push_back({"open_files", title, "", types, ""});
    if (path_lists.empty()) return {};
    auto answer = path_lists.front();
    path_lists.pop_front();
    return answer;
  }
  std::optional<std::string> choose_folder(const std::string& title) override {
    calls.push_back({"choose_folder", title, "", {}, ""});
    return next(paths);
  }
  std::optional<std::string> save_file(const std::string& title,
                                       const std::string& default_extension,
                                       const std::string& initial_file,
                                       const std::vector<velmora::FileType>& types) override {
    calls.push_back({"save_file", title, initial_file, types, default_extension});
    return next(paths);
  }
  std::optional<velmora::Rgb> choose_color(const std::string& title,
                                           const std::string& initial) override {
    calls.push_back({"choose_color", title, initial, {}, ""});
    for (const auto& bad : bad_colors)
      if (bad == initial) throw std::runtime_error("unknown color name \"" + initial + "\"");
    return next(colors);
  }
  /// Called as a message box opens: what the window shows at that moment.
  std::function<void()> on_box;

  void info(const std::string& title, const std::string& message) override {
    calls.push_back({"info", title, message, {}, ""});
    if (on_box) on_box();
  }
  void warning(const std::string& title, const std::string& message) override {
    calls.push_back({"warning", title, message, {}, ""});
    if (on_box) on_box();
  }
  void error(const std::string& title, const std::string& message) override {
    calls.push_back({"error", title, message, {}, ""});
    if (on_box) on_box();
  }

 private:
  template <typename T>
  static std::optional<T> next(std::deque<std::optional<T>>& queue) {
    if (queue.empty()) return std::nullopt;
    auto answer = queue.front();
    queue.pop_front();
    return answer;
  }
};

}  // namespace velmora::testing_support
