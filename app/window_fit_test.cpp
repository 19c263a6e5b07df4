// The window on the screen it gets: its size, the scrolling areas, the keys.
// scripts/test runs the fit tests on three screens (CMakeLists.txt).
#include <gtest/gtest.h>
#include <tk.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "app/app.h"
#include "testing/gui_fixture.h"

#if !defined(_WIN32) && !defined(__APPLE__)
#include <X11/Xatom.h>
#endif

namespace {

using velmora::testing_support::AppTest;
using velmora::testing_support::LateAppTest;

struct Rect {
  int left, top, right, bottom;
};

// The window as the program shows it: with the theme and fonts of main().
class WindowFitTest : public LateAppTest {
 protected:
  void SetUp() override {
    LateAppTest::SetUp();
    velmora::choose_theme(*interp);
    make_app();
  }
  int number(std::initializer_list<velmora::tk::Word> words) {
    return std::stoi(interp->call(words));
  }
  Rect rect(const std::string& w) {
    const int x = number({"winfo", "rootx", w}), y = number({"winfo", "rooty", w});
    return {x, y, x + number({"winfo", "width", w}), y + number({"winfo", "height", w})};
  }
  static bool inside(const Rect& in, const Rect& out) {
    return in.left >= out.left && in.top >= out.top && in.right <= out.right &&
           in.bottom <= out.bottom;
  }
  // One notch down over a widget, as the platform's Tk receives it: X11
  // sends button 5, Windows a MouseWheel event of -120.
  void wheel_down(const char* widget = ".panel") {
#ifdef _WIN32
    interp->call({"event", "generate", widget, "<MouseWheel>", "-delta", "-120"});
#else
    interp->call({"event", "generate", widget, "<ButtonPress-5>"});
#endif
    interp->update();
  }
};

const char* const kScrolledAreas[] = {".top",        ".panel",     ".txt_frame",
                                      ".wrap_frame", ".bilingual", ".tpl"};

TEST_F(WindowFitTest, WindowTakesAtMostTheScreenAndEveryAreaCanBeReached) {
  const Rect screen{0, 0, number({"winfo", "screenwidth", "."}),
                    number({"winfo", "screenheight", "."})};
  const Rect window = rect(".");
  SCOPED_TRACE(std::to_string(screen.right) + "x" + std::to_string(screen.bottom) + ", scaling " +
               interp->call({"tk", "scaling"}));
  EXPECT_TRUE(inside(window, screen));
  // Never smaller than 900x950 where the screen has room for that.
  if (screen.right >= 1000) {
    EXPECT_GE(window.right - window.left, 900);
  }
  if (screen.bottom >= 1024) {
    EXPECT_GE(window.bottom - window.top, 950);
  }

  // The buttons and the whole log are always in the window, the log with
  // its eight lines.
  const Rect convert = rect(".ops.convert");
  EXPECT_EQ("开始转换", interp->call({".ops.convert", "cget", "-text"}));
  EXPECT_TRUE(inside(convert, window));
  EXPECT_TRUE(inside(rect(app->log_panel.txt_log), window));
  const int line = number({"font", "metrics", "TkFixedFont", "-linespace"});
  EXPECT_GE(number({"winfo", "height", app->log_panel.txt_log}), 8 * line);

  // Which case this screen is, when scripts/test says.
  const char* expect = std::getenv("VELMORA_EXPECT_SCROLL");
  const bool scrolls = interp->call({"winfo", "ismapped", ".scroll.bar"}) == "1";
  if (expect) {
    EXPECT_EQ(std::string(expect) == "1", scrolls);
  }

  // The wheel brings every area into the view in turn, the last one whole;
  // the buttons stay where they are.
  const Rect view = rect(app->scroll_view);
  for (const char* area : kScrolledAreas) {
    SCOPED_TRACE(area);
    for (int i = 0; i < 200 && rect(area).bottom > view.bottom; ++i) wheel_down();
    EXPECT_TRUE(inside(rect(area), view) ||
                rect(area).bottom - rect(area).top > view.bottom - view.top);
    EXPECT_LE(rect(area).top, view.bottom);
  }
  EXPECT_TRUE(inside(rect(".tpl"), view));
  EXPECT_EQ(convert.top, rect(".ops.convert").top);
  // Scrolled to the end, the next notch changes nothing, and Tab into a
  // control above brings it back into view. The last area whole in view is
  // not yet the end: its padding below may still be a notch away.
  for (int i = 0, before = INT_MIN; i < 200 && rect(".tpl").top != before; ++i) {
    before = rect(".tpl").top;
    wheel_down();
  }
  const int end = rect(".tpl").top;
  wheel_down();
  EXPECT_EQ(end, rect(".tpl").top);
  interp->call({"focus", "-force", ".panel.style_name"});
  interp->update();
  EXPECT_TRUE(inside(rect(".panel.style_name"), view));
}

TEST_F(WindowFitTest, WheelOverASpinBoxScrollsOnlyWhenTheAreasDoNotFit) {
  const std::string before = app->font_size.text();
  wheel_down(".panel.font_size");
  const bool scrolls = interp->call({"winfo", "ismapped", ".scroll.bar"}) == "1";
  // While the areas scroll, the wheel moves them and leaves the value;
  // otherwise the spin box keeps Tk's own wheel binding.
  if (scrolls) {
    EXPECT_EQ(before, app->font_size.text());
  } else {
    EXPECT_NE(before, app->font_size.text());
  }
}

#if !defined(_WIN32) && !defined(__APPLE__)

// A desktop with a panel above and a dock below: the window manager states
// the rest as its work area, and the window keeps inside it.
TEST_F(LateAppTest, WindowKeepsToTheWorkAreaOfTheWindowManager) {
  if (!std::getenv("VELMORA_EXPECT_SCROLL"))
    GTEST_SKIP() << "changes the whole display: own Xvfb only";
  Display* display = Tk_Display(Tk_MainWindow(interp->get()));
  const Window root = DefaultRootWindow(display);
  const Atom atom = XInternAtom(display, "_NET_WORKAREA", False);
  const long sw = DisplayWidth(display, DefaultScreen(display));
  const long sh = DisplayHeight(display, DefaultScreen(display));
  const long area[4] = {0, 40, sw, sh - 100};
  XChangeProperty(display, root, atom, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(area), 4);
  XSync(display, False);
  velmora::choose_theme(*interp);
  make_app();
  XDeleteProperty(display, root, atom);
  XSync(display, False);

  const auto max = interp->split_list(interp->call({"wm", "maxsize", "."}));
  EXPECT_LE(std::stoi(interp->call({"winfo", "height", "."})), std::stoi(max.at(1)) - 100);
  EXPECT_LE(std::stoi(interp->call({"winfo", "width", "."})), std::stoi(max.at(0)));
  EXPECT_EQ("1", interp->call({"winfo", "ismapped", ".ops.convert"}));
}

#endif

class KeysTest : public AppTest {
 protected:
  std::vector<std::string> listed() {
    return interp->split_list(interp->call({app->inputs.lst_inputs, "get", 0, "end"}));
  }
  void key(const std::string& widget, const std::string& event) {
    interp->call({"focus", "-force", widget});
    interp->update();
    // A key event goes where the focus is; on a busy X server the focus can
    // arrive a little after the request.
    for (int i = 0; i < 200 && interp->call({"focus"}) != widget; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      interp->update();
    }
    interp->call({"event", "generate", widget, event});
    interp->update();
  }
};

TEST_F(KeysTest, DeleteSelectAllReturnAndOpen) {
  const std::string a = write("a.srt", "1\n"), b = write("b.srt", "1\n"), c = write("c.txt", "x\n");
  app->open_inputs({a, b, c});
  interp->call({app->inputs.lst_inputs, "selection", "set", 1});

  // Return in the list changes nothing and logs nothing.
  const std::string log_before = log_text();
  key(app->inputs.lst_inputs, "<Return>");
  EXPECT_EQ((std::vector<std::string>{a, b, c}), app->inputs.input_files);
  EXPECT_EQ(log_before, log_text());

  // Delete removes the selection, as "移除选中".
  key(app->inputs.lst_inputs, "<Delete>");
  EXPECT_EQ((std::vector<std::string>{a, c}), app->inputs.input_files);
  EXPECT_EQ(app->inputs.input_files, listed());

  // Ctrl+A selects every entry; Delete then empties the list.
  key(app->inputs.lst_inputs, "<Control-a>");
  EXPECT_EQ("0 1", interp->call({app->inputs.lst_inputs, "curselection"}));
  key(app->inputs.lst_inputs, "<Delete>");
  EXPECT_TRUE(app->inputs.input_files.empty());
  EXPECT_TRUE(listed().empty());

  // Delete in a text field deletes text there, not entries.
  app->open_inputs({a});
  interp->call({app->inputs.lst_inputs, "selection", "set", 0});
  app->style_name.set("Defaultx");
  interp->call({".panel.style_name", "icursor", 7});
  key(".panel.style_name", "<Delete>");
  EXPECT_EQ("Default", app->style_name.text());
  EXPECT_EQ(std::vector<std::string>{a}, app->inputs.input_files);

  // Ctrl+O from anywhere in the window asks for files, as "添加文件".
  dialogs->path_lists.push_back({b});
  key(".panel.style_name", "<Control-o>");
  ASSERT_EQ(1u, dialogs->calls.size());
  EXPECT_EQ("open_files", dialogs->calls[0].kind);
  EXPECT_EQ((std::vector<std::string>{a, b}), app->inputs.input_files);
}

TEST_F(AppTest, WindowCarriesTheIcon) {
  const auto icons = interp->split_list(interp->call({"image", "names"}));
  for (const char* size : {"16", "32", "48", "64", "128"}) {
    const std::string name = std::string("::velmora::icon") + size;
    ASSERT_NE(icons.end(), std::find(icons.begin(), icons.end(), name)) << name;
    EXPECT_EQ(size, interp->call({"image", "width", name}));
    EXPECT_EQ(size, interp->call({"image", "height", name}));
  }
  // Drawn, not blank: the middle of the large one is opaque.
  EXPECT_EQ("0", interp->call({"::velmora::icon128", "transparency", "get", 64, 64}));
}

}  // namespace
