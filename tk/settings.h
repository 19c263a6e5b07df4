#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "template/settings_table.h"
#include "tk/interp.h"

namespace velmora {

using tmpl::Kind;

/// A setting the user edits: a named value over a Tcl variable, so that the
/// control bound to it and the setting are one value. It holds text; reads
/// interpret that text by the setting's kind.
class Setting {
 public:
  /// `label` names the setting as the window shows it, for messages.
  Setting(std::string name, Kind kind, std::string default_text, std::string label);
  /// The setting a row of the settings table describes, named in messages
  /// by the row's message label.
  explicit Setting(const tmpl::SettingRow& row);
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
  /// A value of the setting's kind, as the settings line gives it.
  void set_value(const tmpl::SettingValue& value);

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

namespace detail {

template <size_t... I>
std::array<Setting, sizeof...(I)> settings_from_rows(std::index_sequence<I...>) {
  return {Setting(tmpl::SETTINGS[I])...};
}

}  // namespace detail

/// One setting per row of the settings table, in its order.
using SettingArray = std::array<Setting, tmpl::SETTINGS.size()>;

/// One setting per row of the settings table, in its order, not yet attached.
inline SettingArray settings_from_table() {
  return detail::settings_from_rows(std::make_index_sequence<tmpl::SETTINGS.size()>());
}

}  // namespace velmora
