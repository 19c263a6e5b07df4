#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tk/interp.h"

namespace velmora {

enum class Kind { Text, Integer, Real };

/// A setting the user edits: a named value over a Tcl variable, so that the
/// control bound to it and the setting are one value. It holds text; reads
/// interpret that text by the setting's kind.
class Setting {
 public:
  /// `label` names the setting as the window shows it, for messages.
  Setting(std::string name, Kind kind, std::string default_text, std::string label);
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

  /// Creates the Tcl variable with the default. Until then the setting has no
  /// value and cannot be bound.
  void attach(tk::Interp& interp);

  const std::string& name() const { return name_; }
  Kind kind() const { return kind_; }
  const std::string& label() const { return label_; }
  /// The fully qualified Tcl variable, for -textvariable / -variable.
  const std::string& var() const { return var_; }

  std::string text() const;
  /// Whole number the text spells; a real number is truncated toward zero.
  /// Throws std::runtime_error naming the setting by its label when the text is no number.
  long long as_int() const;
  double as_real() const;

  void set(std::string_view text);
  void set(const char* text) { set(std::string_view(text)); }
  void set(long long value);
  void set(int value) { set(static_cast<long long>(value)); }
  void set(double value);

  /// Calls `watcher` after every write, also one of the value already held.
  void watch(std::function<void()> watcher);
  size_t watcher_count() const { return watchers_.size(); }

 private:
  std::string name_;
  Kind kind_;
  std::string default_;
  std::string label_;
  std::string var_;
  tk::Interp* interp_ = nullptr;
  std::vector<std::function<void()>> watchers_;
  std::unique_ptr<tk::WriteTrace> trace_;
};

}  // namespace velmora
