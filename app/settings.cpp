#include "app/settings.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "subtitle/notation.h"
#include "subtitle/unicode_text.h"

namespace velmora {

Setting::Setting(std::string name, Kind kind, std::string default_text, std::string label)
    : name_(std::move(name)),
      kind_(kind),
      default_(std::move(default_text)),
      label_(std::move(label)),
      var_("::velmora::" + name_) {}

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

// Numbers are read the way Tcl reads them, the same parser the spin boxes
// use, so a value a control shows reads back as the control meant it.
long long Setting::as_int() const {
  tk::Obj value(Tcl_GetVar2Ex(interp_->get(), var_.c_str(), nullptr, 0));
  if (!value.get()) not_a_number(label_, "整数", "");
  // Plain decimal digits are read as decimal: Tcl would take "012" for octal.
  const std::string_view digits = subtitle::trim(Tcl_GetString(value.get()));
  long long whole = 0;
  const char* first =
      digits.data() + (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' ? 1 : 0);
  const auto [end, ec] = std::from_chars(first, digits.data() + digits.size(), whole);
  if (ec == std::errc() && end == digits.data() + digits.size() && first != end) return whole;
  double real = 0;
  if (Tcl_GetDoubleFromObj(nullptr, value.get(), &real) == TCL_OK && std::isfinite(real) &&
      std::fabs(real) < 9.2e18)
    return static_cast<long long>(std::trunc(real));
  not_a_number(label_, "整数", tk::from_obj(value.get()));
}

double Setting::as_real() const {
  tk::Obj value(Tcl_GetVar2Ex(interp_->get(), var_.c_str(), nullptr, 0));
  if (!value.get()) not_a_number(label_, "数字", "");
  double real = 0;
  if (Tcl_GetDoubleFromObj(nullptr, value.get(), &real) == TCL_OK) return real;
  // Tcl refuses NaN, but a written NaN (format_real gives "nan") must read
  // back, or a template holding one could never be saved again.
  std::string text(subtitle::trim(Tcl_GetString(value.get())));
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (text == "nan" || text == "-nan" || text == "+nan") return std::nan("");
  not_a_number(label_, "数字", tk::from_obj(value.get()));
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
