#include "core/program_args.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "core/input_paths.h"

namespace velmora::core {

std::vector<std::string> program_arguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (!wide) return args;
  for (int i = 1; i < count; ++i)
    args.push_back(from_fs_path(std::filesystem::path(std::wstring(wide[i]))));
  LocalFree(wide);
  return args;
}

std::filesystem::path program_file() {
  // A wide name: the program may lie in a folder named in Chinese on a
  // system whose ANSI code page has no Chinese.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    if (n < name.size()) {
      name.resize(n);
      return std::filesystem::path(name);
    }
    name.resize(name.size() * 2);
  }
}

ConsoleUtf8::ConsoleUtf8() : saved_(GetConsoleOutputCP()) {
  if (saved_ != 0) SetConsoleOutputCP(CP_UTF8);
}

ConsoleUtf8::~ConsoleUtf8() {
  if (saved_ != 0) SetConsoleOutputCP(saved_);
}

// The console calls its handlers on a thread of its own, where a stop may be
// requested as anywhere else: every file in progress is written whole and
// every temporary file removed by its own ReplacingFile.
struct StopOnInterrupt::State {
  std::stop_source source;
  std::atomic<int> interrupt{0};
  HANDLE finished = nullptr;  // set once the program has done its work
};

namespace {

// A console handler gets no context: the one that lives.
std::atomic<StopOnInterrupt::State*> current{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
  StopOnInterrupt::State* s = current.load();
  if (!s) return FALSE;
  const int signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  int none = 0;
  // A second interrupt goes to the next handler: the system's, which ends
  // the program at once.
  if (!s->interrupt.compare_exchange_strong(none, signal)) return FALSE;
  s->source.request_stop();
  // After a close, logoff or shutdown event the system ends the program as
  // soon as this returns (or after some seconds): it returns once the
  // batch has stopped.
  if (signal == SIGTERM && s->finished) WaitForSingleObject(s->finished, INFINITE);
  return TRUE;
}

}  // namespace

StopOnInterrupt::StopOnInterrupt() : state_(new State) {
  state_->finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  current = state_;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

StopOnInterrupt::~StopOnInterrupt() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  current = nullptr;
  if (state_->finished) SetEvent(state_->finished);
  // The state and its event stay: a handler the console started just now
  // may still use them. There is one per program, and it is ending.
}

std::stop_token StopOnInterrupt::token() const { return state_->source.get_token(); }

int StopOnInterrupt::interrupt() const { return state_->interrupt; }

void end_by_interrupt(int signal) { std::exit(128 + signal); }

}  // namespace velmora::core
