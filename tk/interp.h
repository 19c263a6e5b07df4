#pragma once

#include <tcl.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::tk {

/// A Tcl command returned TCL_ERROR; what() is Tcl's result text.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Owns one reference to a Tcl_Obj.
class Obj {
 public:
  Obj() = default;
  explicit Obj(Tcl_Obj* obj) : obj_(obj) {
    if (obj_) Tcl_IncrRefCount(obj_);
  }
  Obj(const Obj& other) : Obj(other.obj_) {}
  Obj(Obj&& other) noexcept : obj_(other.obj_) { other.obj_ = nullptr; }
  Obj& operator=(Obj other) noexcept {
    std::swap(obj_, other.obj_);
    return *this;
  }
  ~Obj() {
    if (obj_) Tcl_DecrRefCount(obj_);
  }
  Tcl_Obj* get() const { return obj_; }

 private:
  Tcl_Obj* obj_ = nullptr;
};

/// UTF-8 to a new Tcl string, through Tcl's utf-8 encoding so that NUL and
/// characters beyond U+FFFF keep their meaning inside Tcl.
Obj to_obj(std::string_view utf8);
/// A Tcl value as UTF-8.
std::string from_obj(Tcl_Obj* obj);

/// One word of a command: a text, a number or a list, always passed to Tcl as
/// a separate word, never parsed as script.
class Word {
 public:
  Word(std::string_view text) : obj_(to_obj(text)) {}
  Word(const std::string& text) : obj_(to_obj(text)) {}
  Word(const char* text) : obj_(to_obj(text)) {}
  Word(int value) : obj_(Tcl_NewWideIntObj(value)) {}
  Word(long value) : obj_(Tcl_NewWideIntObj(value)) {}
  Word(long long value) : obj_(Tcl_NewWideIntObj(value)) {}
  Word(double value) : obj_(Tcl_NewDoubleObj(value)) {}
  Word(const std::vector<std::string>& list);
  Word(std::initializer_list<Word> list);
  Word(const std::vector<Word>& list);
  Word(Obj obj) : obj_(std::move(obj)) {}
  const Obj& obj() const { return obj_; }

 private:
  Obj obj_;
};

/// The one Tcl interpreter of a program (or of a test). Created after
/// Tcl_FindExecutable; destroyed after everything that uses it.
class Interp {
 public:
  Interp();
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  Tcl_Interp* get() const { return interp_; }

  /// Loads Tk into the interpreter; throws Error when there is no display.
  void init_tk();

  /// Runs a fixed script of the program. Never pass user text here.
  std::string eval(std::string_view script);
  /// Runs one command made of separate words (Tcl_EvalObjv).
  std::string call(std::initializer_list<Word> words);
  std::string call(const std::vector<Word>& words);

  /// Splits a text in Tcl list notation; throws Error when it is not a list.
  std::vector<std::string> split_list(std::string_view list);

  /// Registers a command; the callable is owned by the command and freed with
  /// it. An exception thrown by the callable becomes TCL_ERROR with its text.
  using Command = std::function<std::string(const std::vector<std::string>& args)>;
  void create_command(const std::string& name, Command command);

  void set_var(const std::string& name, std::string_view value);
  std::string get_var(const std::string& name);

  /// Reports an error that escaped a handler through Tcl's background error
  /// machinery (Tcl_BackgroundException). Errors of watchers are marked so
  /// that the report stays on standard error.
  void report_background_error(const std::string& message, bool from_watcher);

  /// Installs the one background error handler: it writes the report to
  /// standard error and, for errors that escaped a command, hands
  /// "[错误] {message}" to the sink once one is set.
  void install_error_report();
  void set_command_error_sink(std::function<void(const std::string&)> sink);

  /// Lets Tk carry out pending redraws and geometry work (no user input).
  void update_idletasks();
  /// Handles every pending event, user input included (tests only need it).
  void update();

 private:
  Tcl_Interp* interp_;
  std::function<void(const std::string&)> error_sink_;
};

/// Calls watchers after each write of a Tcl variable; removes its trace when
/// destroyed. An exception of a watcher is reported in the background and
/// never reaches the writer.
class WriteTrace {
 public:
  WriteTrace(Interp& interp, std::string var, std::function<void()> on_write);
  ~WriteTrace();
  WriteTrace(const WriteTrace&) = delete;
  WriteTrace& operator=(const WriteTrace&) = delete;

 private:
  static char* proc(ClientData data, Tcl_Interp* interp, const char* name1, const char* name2,
                    int flags);
  Interp& interp_;
  std::string var_;
  std::function<void()> on_write_;
};

}  // namespace velmora::tk
