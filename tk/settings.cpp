#include "tk/settings.h"

#include <cmath>
#include <stdexcept>

#include "subtitle/notation.h"
#include "subtitle/numbers.h"
#include "subtitle/unicode_text.h"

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

namespace {

// Named as the window shows the control: the internal name means nothing to
// the user who has to find and mend the value.
[[noreturn]] void not_a_number(const std::string& label, const char* what,
                               const std::string& text) {
  throw std::runtime_error("设置「" + label + "」的值 \"" + text + "\" 不是" + what);
}

}  // namespace

// A field's number may take any form Tcl reads (the spin boxes step it so),
// "0x1F" and "1e3" included; but plain decimal digits are decimal, where Tcl
// would take "012" for octal. White space around it is no part of it.
constexpr subtitle::NumberSyntax kFieldNumbers{.radix_prefixes = true};

long long Setting::as_int() const {
  tk::Obj value(Tcl_GetVar2Ex(interp_->get(), var_.c_str(), nullptr, 0));
  if (!value.get()) not_a_number(label_, "整数", "");
  const std::string text = tk::from_obj(value.get());
  const std::string_view number = subtitle::trim(text);
  if (const auto whole = subtitle::read_integer(number, kFieldNumbers)) return *whole;
  // Beyond 2^63 a truncated real has no long long.
  if (const auto real = subtitle::read_real(number, kFieldNumbers);
      real && std::isfinite(*real) && std::fabs(*real) < 0x1p63)
    return static_cast<long long>(std::trunc(*real));
  not_a_number(label_, "整数", text);
}

double Setting::as_real() const {
  tk::Obj value(Tcl_GetVar2Ex(interp_->get(), var_.c_str(), nullptr, 0));
  if (!value.get()) not_a_number(label_, "数字", "");
  const std::string text = tk::from_obj(value.get());
  const std::string_view number = subtitle::trim(text);
  // A whole number is read as one first, as Tcl does: "-0" is 0.0, not -0.0.
  if (const auto whole = subtitle::read_integer(number, kFieldNumbers))
    return static_cast<double>(*whole);
  // NaN reads too (Tcl refuses it): a written NaN (format_real gives "nan")
  // must read back, or a template holding one could never be saved again.
  if (const auto real = subtitle::read_real(number, kFieldNumbers)) return *real;
  not_a_number(label_, "数字", text);
}

void Setting::set(std::string_view text) { interp_->set_var(var_, text); }

void Setting::set(long long value) { set(std::string_view(std::to_string(value))); }

void Setting::set(double value) { set(std::string_view(subtitle::format_real(value))); }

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
