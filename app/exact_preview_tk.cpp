// The exact preview in the window: libass's picture put into a Tk photo
// image, shown as the drawing area's one item.
#include <tk.h>

#include <algorithm>
#include <new>

#include "app/exact_preview.h"
#include "app/preview_layout.h"
#include "app/preview_window.h"
#include "app/template_settings.h"
#include "core/font_names.h"
#include "subtitle/unicode_text.h"

namespace velmora {

namespace {

constexpr const char* kPhoto = "::velmora::exact_preview_photo";
// The script area's edge, between the dark background and white text.
constexpr exact_preview::Rgb kEdge{0x5A, 0x5A, 0x5A};

exact_preview::Rgb tk_rgb(tk::Interp& interp, const std::string& window,
                          const std::string& colour) {
  const std::vector<std::string> rgb =
      interp.split_list(interp.call({"winfo", "rgb", window, colour}));
  const auto byte = [&](size_t i) { return static_cast<std::uint8_t>(std::stoul(rgb.at(i)) >> 8); };
  return {byte(0), byte(1), byte(2)};
}

void put_frame(tk::Interp& interp, const exact_preview::Frame& f) {
  Tk_PhotoHandle photo = Tk_FindPhoto(interp.get(), kPhoto);
  if (!photo) {
    interp.call({"image", "create", "photo", kPhoto});
    photo = Tk_FindPhoto(interp.get(), kPhoto);
  }
  Tk_PhotoImageBlock block;
  block.pixelPtr = const_cast<unsigned char*>(f.rgba.data());
  block.width = f.width;
  block.height = f.height;
  block.pitch = f.width * 4;
  block.pixelSize = 4;
  block.offset[0] = 0;
  block.offset[1] = 1;
  block.offset[2] = 2;
  block.offset[3] = 3;
  // Both fail only when Tk cannot allocate the image's memory.
  if (Tk_PhotoSetSize(interp.get(), photo, f.width, f.height) != TCL_OK ||
      Tk_PhotoPutBlock(interp.get(), photo, &block, 0, 0, f.width, f.height,
                       TK_PHOTO_COMPOSITE_SET) != TCL_OK)
    throw exact_preview::RenderError(Tcl_GetStringResult(interp.get()));
}

// libass's first fallback for a family that is not installed. Left to the
// font provider where it has a fallback of its own (fontconfig); DirectWrite's
// answers nothing under Wine, so on Windows the first installed family that
// has Chinese glyphs is named.
std::string default_family(const std::vector<std::string>& installed) {
#ifdef _WIN32
  for (const char* family : {"Microsoft YaHei", "SimSun", "WenQuanYi Micro Hei"})
    if (std::find(installed.begin(), installed.end(), family) != installed.end()) return family;
#else
  (void)installed;
#endif
  return "";
}

}  // namespace

bool PreviewWindow::_draw_exact_preview(const std::string& canvas) {
  // The script area as the approximate picture places it.
  PreviewInput in;
  in.playresx = at(tmpl::row("playresx")).as_int();
  in.playresy = at(tmpl::row("playresy")).as_int();
  in.area_width = std::stod(interp_.call({"winfo", "width", canvas}));
  in.area_height = std::stod(interp_.call({"winfo", "height", canvas}));
  const PreviewLayout layout = layout_preview(in);

  tmpl::SettingValues values = settings_snapshot(settings_);
  // One sample line, drawn as typed: the batch's wrapping plays no part, and
  // a half-typed budget must not take the picture away.
  values.set(tmpl::row("wrap_enabled"), 0LL);
  values.set(tmpl::row("wrap_units"), tmpl::default_real(tmpl::row("wrap_units")));
  exact_preview::Scene scene;
  scene.job = window_job(templates_, values);
  scene.text = values.text(tmpl::row("preview_text"));
  scene.width = static_cast<int>(std::max(50.0, in.area_width));
  scene.height = static_cast<int>(std::max(50.0, in.area_height));
  scene.frame = layout.frame;
  scene.background = tk_rgb(interp_, canvas, preview_bg);
  scene.edge = kEdge;
  const std::string font_file = subtitle::is_blank(at(tmpl::row("external_font_path")).text())
                                    ? ""
                                    : at(tmpl::row("external_font_path")).text();

  exact_preview::Frame frame;
  try {
    const std::string fallback = default_family(font_families_);
    if (!exact_renderer_ || exact_renderer_->font_file() != font_file ||
        exact_renderer_->default_family() != fallback) {
      exact_renderer_.reset();
      exact_renderer_ = std::make_shared<exact_preview::Renderer>(font_file, fallback);
      exact_font_family_ = font_file.empty() ? "" : get_font_name_from_file(font_file);
    }
    frame = exact_renderer_->render(scene);
    put_frame(interp_, frame);
  } catch (const exact_preview::RenderError& e) {
    _exact_preview_failed(e.what());
    return false;
  } catch (const std::bad_alloc&) {
    _exact_preview_failed("内存不足");
    return false;
  }
  interp_.call({canvas, "create", "image", 0, 0, "-anchor", "nw", "-image", kPhoto});
  exact_preview_error_.clear();

  // Named once per family: libass has already put its fallback in place.
  const std::string& family = frame.font_family;
  if (!family.empty() && !missing_fonts_logged_.contains(family) &&
      std::find(font_families_.begin(), font_families_.end(), family) == font_families_.end() &&
      family != exact_font_family_) {
    missing_fonts_logged_.insert(family);
    log("[字体] 未安装字体：" + family + "，播放器效果预览使用 libass 的替代字体");
  }
  return true;
}

void PreviewWindow::_exact_preview_failed(const std::string& message) {
  // A failure that stays the same while the user types on is said once.
  if (message == exact_preview_error_) return;
  exact_preview_error_ = message;
  log("[错误] 播放器效果预览失败，改用近似预览：" + message);
}

}  // namespace velmora
