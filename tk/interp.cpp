/*
 * Wraps the Tcl C API so that the program deals in UTF-8 strings, callables and exceptions. Text
 * goes in through to_obj and comes out through from_obj, and a failed Tcl call becomes an Error
 * holding the interpreter's result. In the other direction, command_proc turns exceptions of C++
 * commands into Tcl errors. Failures with no caller to receive them go through Tcl's background
 * error handler, which install_error_report sets up; those of a WriteTrace carry an error code
 * that keeps them from the sink.
 */
#include "tk/interp.h"

#include <tk.h>

#include <cstdio>
#include <iostream>

namespace velmora::tk {

namespace {

Tcl_Encoding utf8_encoding() {
  // Looked up once and kept for the life of the process.
  static Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, "utf-8");
  return encoding;
}

// Error code put on watcher failures and compared in the background handler. It is a single plain
// word, so its form as a Tcl list is the same text.
constexpr const char* kWatcherCode = "VELMORA_WATCHER";

}  // namespace

Obj to_obj(std::string_view utf8) {
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(utf8_encoding(), utf8.data(), static_cast<int>(utf8.size()), &ds);
  // The explicit length matters: Tcl's internal form stores NUL as two bytes, so "a\0b" is four
  // bytes here and from_obj turns it back into three.
  Obj obj(Tcl_NewStringObj(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return obj;
}

std::string from_obj(Tcl_Obj* obj) {
  int length = 0;
  const char* text = Tcl_GetStringFromObj(obj, &length);
  Tcl_DString ds;
  Tcl_UtfToExternalDString(utf8_encoding(), text, length, &ds);
  std::string out(Tcl_DStringValue(&ds), static_cast<size_t>(Tcl_DStringLength(&ds)));
  Tcl_DStringFree(&ds);
  return out;
}

Word::Word(const std::vector<std::string>& list) : obj_(Tcl_NewListObj(0, nullptr)) {
  // The temporary Obj holds its reference until the append is done; the list then keeps one of its
  // own.
  for (const auto& item : list) Tcl_ListObjAppendElement(nullptr, obj_.get(), to_obj(item).get());
}

Word::Word(std::initializer_list<Word> list) : obj_(Tcl_NewListObj(0, nullptr)) {
  for (const auto& item : list) Tcl_ListObjAppendElement(nullptr, obj_.get(), item.obj().get());
}

Word::Word(const std::vector<Word>& list) : obj_(Tcl_NewListObj(0, nullptr)) {
  for (const auto& item : list) Tcl_ListObjAppendElement(nullptr, obj_.get(), item.obj().get());
}

Interp::Interp() : interp_(Tcl_CreateInterp()) {
  if (Tcl_Init(interp_) != TCL_OK) {
    // Copied before the interpreter goes, since the result text lives in it. The delete is needed
    // here because a throwing constructor never reaches the destructor.
    const std::string message = Tcl_GetStringResult(interp_);
    Tcl_DeleteInterp(interp_);
    throw Error(message);
  }
}

Interp::~Interp() { Tcl_DeleteInterp(interp_); }

void Interp::init_tk() {
  // Tk takes its application name from argv0 and looks for options in argv.
  Tcl_SetVar2(interp_, "argv0", nullptr, "velmora", TCL_GLOBAL_ONLY);
  // Empty, so that Tk finds no command-line options to act on.
  Tcl_SetVar2(interp_, "argv", nullptr, "", TCL_GLOBAL_ONLY);
  Tcl_SetVar2(interp_, "argc", nullptr, "0", TCL_GLOBAL_ONLY);
  if (Tk_Init(interp_) != TCL_OK) throw Error(Tcl_GetStringResult(interp_));
}

std::string Interp::eval(std::string_view script) {
  // Global level makes variable names resolve the same way even when this runs from a command
  // called inside a Tcl procedure.
  if (Tcl_EvalObjEx(interp_, to_obj(script).get(), TCL_EVAL_GLOBAL) != TCL_OK)
    throw Error(from_obj(Tcl_GetObjResult(interp_)));
  return from_obj(Tcl_GetObjResult(interp_));
}

std::string Interp::call(std::initializer_list<Word> words) {
  return call(std::vector<Word>(words));
}

std::string Interp::call(const std::vector<Word>& words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  // Borrowed pointers: the references held by words keep the values alive during the call.
  for (const auto& w : words) objv.push_back(w.obj().get());
  if (Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK)
    throw Error(from_obj(Tcl_GetObjResult(interp_)));
  return from_obj(Tcl_GetObjResult(interp_));
}

std::vector<std::string> Interp::split_list(std::string_view list) {
  Obj obj = to_obj(list);
  int count = 0;
  Tcl_Obj** items = nullptr;
  // items points into the list value owned by obj, so obj must stay alive until the copies below
  // are made.
  if (Tcl_ListObjGetElements(interp_, obj.get(), &count, &items) != TCL_OK)
    throw Error(from_obj(Tcl_GetObjResult(interp_)));
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(from_obj(items[i]));
  return out;
}

namespace {

// Entry point Tcl calls for each command made by create_command. No exception may cross Tcl's C
// frames, so each one ends here as TCL_ERROR with its text as the result. objv[0] is the command's
// own name and is left out of args.
int command_proc(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto* command = static_cast<Interp::Command*>(data);
  try {
    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(objc > 0 ? objc - 1 : 0));
    for (int i = 1; i < objc; ++i) args.push_back(from_obj(objv[i]));
    const std::string result = (*command)(args);
    Tcl_SetObjResult(interp, to_obj(result).get());
    return TCL_OK;
  } catch (const std::exception& e) {
    Tcl_SetObjResult(interp, to_obj(e.what()).get());
  } catch (...) {
    Tcl_SetObjResult(interp, to_obj("unknown error").get());
  }
  return TCL_ERROR;
}

void command_delete(ClientData data) { delete static_cast<Interp::Command*>(data); }

}  // namespace

void Interp::create_command(const std::string& name, Command command) {
  // Tcl now owns the heap copy and calls command_delete when the command is deleted or replaced,
  // or the interpreter goes.
  Tcl_CreateObjCommand(interp_, name.c_str(), command_proc, new Command(std::move(command)),
                       command_delete);
}

void Interp::set_var(const std::string& name, std::string_view value) {
  if (!Tcl_SetVar2Ex(interp_, name.c_str(), nullptr, to_obj(value).get(), TCL_LEAVE_ERR_MSG))
    throw Error(from_obj(Tcl_GetObjResult(interp_)));
}

std::string Interp::get_var(const std::string& name) {
  Tcl_Obj* value = Tcl_GetVar2Ex(interp_, name.c_str(), nullptr, TCL_LEAVE_ERR_MSG);
  if (!value) throw Error(from_obj(Tcl_GetObjResult(interp_)));
  return from_obj(value);
}

// Queues the report rather than running the handler at once: it appears when the event loop next
// runs. The interpreter's state is saved and restored around this, so a script in progress keeps
// its result.
void Interp::report_background_error(const std::string& message, bool from_watcher) {
  Tcl_InterpState saved = Tcl_SaveInterpState(interp_, TCL_OK);
  Tcl_ResetResult(interp_);
  Tcl_SetObjResult(interp_, to_obj(message).get());
  // Must come before Tcl_BackgroundException, which captures the error code along with the
  // message.
  if (from_watcher) Tcl_SetErrorCode(interp_, kWatcherCode, nullptr);
  Tcl_BackgroundException(interp_, TCL_ERROR);
  Tcl_RestoreInterpState(interp_, saved);
}

void Interp::install_error_report() {
  // Tcl passes the message and a dictionary of return options. Without a stack trace in it, the
  // report falls back to the message alone.
  create_command("::velmora_bgerror", [this](const std::vector<std::string>& args) {
    const std::string message = args.empty() ? std::string() : args[0];
    std::string info = message;
    std::string code;
    if (args.size() > 1) {
      Obj options = to_obj(args[1]);
      Tcl_Obj* value = nullptr;
      if (Tcl_DictObjGet(nullptr, options.get(), to_obj("-errorinfo").get(), &value) == TCL_OK &&
          value)
        info = from_obj(value);
      if (Tcl_DictObjGet(nullptr, options.get(), to_obj("-errorcode").get(), &value) == TCL_OK &&
          value)
        code = from_obj(value);
    }
    std::cerr << "Exception in Tk callback\n" << info << std::endl;
    // The sink is looked up at report time, so it may be set after the handler is installed.
    if (code != kWatcherCode && error_sink_) error_sink_("[错误] " + message);
    return std::string();
  });
  call({"interp", "bgerror", "", "::velmora_bgerror"});
}

void Interp::set_command_error_sink(std::function<void(const std::string&)> sink) {
  error_sink_ = std::move(sink);
}

void Interp::update_idletasks() { call({"update", "idletasks"}); }

void Interp::update() { call({"update"}); }

WriteTrace::WriteTrace(Interp& interp, std::string var, std::function<void()> on_write)
    : interp_(interp), var_(std::move(var)), on_write_(std::move(on_write)) {
  // Tcl keeps the raw this pointer, hence no copying; the destructor must pass the same name,
  // flags, proc and pointer to remove this trace.
  if (Tcl_TraceVar2(interp_.get(), var_.c_str(), nullptr, TCL_TRACE_WRITES, proc, this) != TCL_OK)
    throw Error(from_obj(Tcl_GetObjResult(interp_.get())));
}

WriteTrace::~WriteTrace() {
  Tcl_UntraceVar2(interp_.get(), var_.c_str(), nullptr, TCL_TRACE_WRITES, proc, this);
}

char* WriteTrace::proc(ClientData data, Tcl_Interp* interp, const char*, const char*, int) {
  auto* self = static_cast<WriteTrace*>(data);
  // The writer must see neither our result nor our failure.
  Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
  try {
    self->on_write_();
  } catch (const std::exception& e) {
    self->interp_.report_background_error(e.what(), true);
  } catch (...) {
    self->interp_.report_background_error("unknown error", true);
  }
  Tcl_RestoreInterpState(interp, saved);
  // A null return tells Tcl the trace succeeded; a message here would make the write itself fail.
  return nullptr;
}

}  // namespace velmora::tk
