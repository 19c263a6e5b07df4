#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "core/program_args.h"

namespace velmora::core {

std::vector<std::string> program_arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

std::filesystem::path program_file() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

// Terminals here take UTF-8 as it comes.
ConsoleUtf8::ConsoleUtf8() = default;
ConsoleUtf8::~ConsoleUtf8() = default;

// The interrupts are taken by a thread of their own with sigwait, not by a
// signal handler. A handler may do only what is async-signal-safe: it could
// unlink the temporary files, but not stop the workers, so the files they
// had nearly finished would be lost and the report would end in the middle.
// A thread may request the stop that lets every file in progress be written
// whole and every temporary file be removed by its own ReplacingFile; the
// program then ends by the same signal, as its caller expects.
struct StopOnInterrupt::State {
  std::stop_source source;
  std::atomic<int> interrupt{0};
  std::atomic<bool> closing{false};
  sigset_t watched{};
  sigset_t before{};
  int wake = 0;  // a watched signal that ends the watcher once closing
  std::thread watcher;
};

StopOnInterrupt::StopOnInterrupt() : state_(new State) {
  State& s = *state_;
  sigemptyset(&s.watched);
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    // A background job of a shell is started with SIGINT ignored.
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
    sigaddset(&s.watched, signal);
    if (!s.wake) s.wake = signal;
  }
  if (!s.wake) return;
  // Blocked in this thread before any other starts, so that every thread
  // inherits the mask and the signals wait for the watcher.
  pthread_sigmask(SIG_BLOCK, &s.watched, &s.before);
  s.watcher = std::thread([&s] {
    for (;;) {
      int signal = 0;
      if (sigwait(&s.watched, &signal) != 0 || s.closing) return;
      int none = 0;
      if (!s.interrupt.compare_exchange_strong(none, signal)) end_by_interrupt(signal);
      s.source.request_stop();
    }
  });
}

StopOnInterrupt::~StopOnInterrupt() {
  State& s = *state_;
  if (s.watcher.joinable()) {
    s.closing = true;
    pthread_kill(s.watcher.native_handle(), s.wake);
    s.watcher.join();
    // An interrupt that came since is delivered now, and ends the program.
    pthread_sigmask(SIG_SETMASK, &s.before, nullptr);
  }
  delete state_;
}

std::stop_token StopOnInterrupt::token() const { return state_->source.get_token(); }

int StopOnInterrupt::interrupt() const { return state_->interrupt; }

void end_by_interrupt(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
  _exit(128 + signal);  // not reached: the signal ends the program
}

}  // namespace velmora::core
