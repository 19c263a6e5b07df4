// Applying a settings line while the preview is open: every write into a
// watched setting redraws the whole picture synchronously, so one template
// costs one redraw per watched key. Needs an X display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <tcl.h>

#include <memory>
#include <string>

#include "app/app.h"
#include "app/template_settings.h"
#include "template/settings_line.h"
#include "tk/interp.h"

namespace {

// One program-wide App on a drawing area of 944 by 480 pixels, the preview's
// size in its default 960 by 540 window.
struct Fixture {
  velmora::tk::Interp interp;
  std::unique_ptr<velmora::App> app;

  Fixture() {
    interp.init_tk();
    interp.install_error_report();
    velmora::choose_theme(interp);
    app = std::make_unique<velmora::App>(interp, std::make_unique<velmora::TkDialogs>(interp));
    app->open_preview_window();
    interp.update();
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Two settings lines of all 34 keys that differ in every watched value the
// picture draws, so each application really changes the picture.
velmora::tmpl::Mapping line(bool second) {
  using velmora::tmpl::JsonValue;
  auto i = [](long long a, long long b, bool s) { return JsonValue(s ? b : a); };
  auto r = [](double a, double b, bool s) { return JsonValue(s ? b : a); };
  auto t = [](const char* a, const char* b, bool s) { return JsonValue(std::string(s ? b : a)); };
  const bool s = second;
  return velmora::tmpl::Mapping{{
      {"style_name", t("Default", "Sign", s)},
      {"font_name", t("Microsoft YaHei", "WenQuanYi Micro Hei", s)},
      {"external_font_path", t("", "/fonts/a.ttf", s)},
      {"font_size", i(56, 72, s)},
      {"primary_hex", t("#FFFFFF", "#FFEE00", s)},
      {"secondary_hex", t("#00FFFF", "#FF00FF", s)},
      {"outline_hex", t("#000000", "#202020", s)},
      {"back_hex", t("#000000", "#303030", s)},
      {"alpha_primary", i(0, 10, s)},
      {"alpha_secondary", i(0, 10, s)},
      {"alpha_outline", i(0, 10, s)},
      {"alpha_back", i(80, 90, s)},
      {"bold", i(0, 1, s)},
      {"italic", i(0, 1, s)},
      {"underline", i(0, 1, s)},
      {"strikeout", i(0, 1, s)},
      {"scalex", i(100, 110, s)},
      {"scaley", i(100, 110, s)},
      {"spacing", r(0.0, 1.5, s)},
      {"angle", r(0.0, 5.0, s)},
      {"borderstyle", i(1, 3, s)},
      {"outline_w", r(2.5, 3.0, s)},
      {"shadow_w", r(1.0, 2.0, s)},
      {"alignment", i(2, 8, s)},
      {"margin_l", i(10, 20, s)},
      {"margin_r", i(10, 20, s)},
      {"margin_v", i(30, 40, s)},
      {"playresx", i(1920, 1280, s)},
      {"playresy", i(1080, 720, s)},
      {"txt_per_line_sec", r(3.0, 2.5, s)},
      {"txt_gap_sec", r(0.0, 0.5, s)},
      {"txt_start_offset", r(0.0, 1.0, s)},
      {"wrap_enabled", i(0, 1, s)},
      {"wrap_units", r(20.0, 24.0, s)},
  }};
}

// The whole application as a user sees it: 34 writes, one redraw for each
// watched key, then the one repaint Tk does when it is idle again.
void BM_ApplySettingsLineWithPreview(benchmark::State& state) {
  Fixture& f = fixture();
  const velmora::tmpl::Mapping lines[2] = {line(false), line(true)};
  size_t n = 0;
  for (auto _ : state) {
    velmora::apply_tkcfg_to_gui(f.app->settings, lines[n++ % 2]);
    f.interp.update_idletasks();
  }
  state.SetItemsProcessed(state.iterations() * 34);
}
BENCHMARK(BM_ApplySettingsLineWithPreview)->Unit(benchmark::kMillisecond);

// One redraw of the default picture, with and without the box of border
// style 3 (which measures the text once more).
void BM_OneRedraw(benchmark::State& state) {
  Fixture& f = fixture();
  velmora::apply_tkcfg_to_gui(f.app->settings, line(false));
  f.app->borderstyle.set(state.range(0) ? "3" : "1");
  for (auto _ : state) f.app->preview._refresh_preview_if_open();
  f.interp.update_idletasks();
}
BENCHMARK(BM_OneRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One redraw of the exact picture (libass into the photo image) and its
// repaint: /0 the default picture again, /1 with border style 3, /2 a style
// libass has not rendered before (a new ScaleX each time, as when a spin box
// steps; 200 values, more than a run takes), so its glyph and bitmap caches
// miss.
void BM_ExactRedraw(benchmark::State& state) {
  Fixture& f = fixture();
  velmora::apply_tkcfg_to_gui(f.app->settings, line(false));
  f.app->borderstyle.set(state.range(0) == 1 ? "3" : "1");
  f.app->preview.preview_exact.set(1);
  f.interp.update_idletasks();
  long long n = 0;
  for (auto _ : state) {
    if (state.range(0) == 2) {
      f.app->scalex.set(50 + n++ % 200);  // the watcher redraws
    } else {
      f.app->preview._refresh_preview_if_open();
    }
    f.interp.update_idletasks();
  }
  f.app->preview.preview_exact.set(0);
}
BENCHMARK(BM_ExactRedraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Tcl_FindExecutable(argv[0]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
