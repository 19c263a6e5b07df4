#include "tk/settings.h"

#include <type_traits>
#include <variant>

#include "subtitle/notation.h"

namespace velmora {

Setting::Setting(std::string name, Kind kind, std::string default_text, std::string label)
    : name_(std::move(name)),
      kind_(kind),
      default_(std::move(default_text)),
      label_(std::move(label)),
      var_("::velmora::" + name_) {}

Setting::Setting(const tmpl::SettingRow& row)
    : Setting(std::string(row.name), row.kind, std::string(row.default_text),
              tmpl::message_label(row)) {}

void Setting::attach(tk::Interp& interp) {
  interp_ = &interp;
  interp.call({"namespace", "eval", "::velmora", ""});
  interp.set_var(var_, default_);
}

std::string Setting::text() const { return interp_->get_var(var_); }

long long Setting::as_int() const {
  tk::Obj value(Tcl_GetVar2Ex(interp_->get(), var_.c_str(), nullptr, 0));
  return tmpl::field_integer(label_, value.get() ? tk::from_obj(value.get()) : "");
}

double Setting::as_real() const {
  tk::Obj value(Tcl_GetVar2Ex(interp_->get(), var_.c_str(), nullptr, 0));
  return tmpl::field_real(label_, value.get() ? tk::from_obj(value.get()) : "");
}

void Setting::set(std::string_view text) { interp_->set_var(var_, text); }

void Setting::set(long long value) { set(std::string_view(std::to_string(value))); }

void Setting::set(double value) { set(std::string_view(subtitle::format_real(value))); }

void Setting::set_value(const tmpl::SettingValue& value) {
  std::visit(
      [this](const auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
          set(std::string_view(v));
        else
          set(v);
      },
      value);
}

void Setting::watch(std::function<void()> watcher) {
  watchers_.push_back(std::move(watcher));
  if (trace_) return;
  // One trace calls the watchers in the order they came: Tcl itself would
  // call separate traces newest first. Each failure is reported on its own
  // and the next watcher still runs.
  trace_ = std::make_unique<tk::WriteTrace>(*interp_, var_, [this] {
    for (const auto& w : watchers_) {
      try {
        w();
      } catch (const std::exception& e) {
        interp_->report_background_error(e.what(), true);
      }
    }
  });
}

}  // namespace velmora
