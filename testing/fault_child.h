#pragma once

// Runs part of a test in a child process under the faults a user's machine
// can show: no permission (root passes every permission check, so a test
// run as root becomes the unprivileged user "nobody" in the child) and a
// file size limit that makes writes fail part way, as on a full disk.

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora::testing_faults {

struct ChildLimits {
  /// Bytes a file may grow to in the child; writes beyond fail with EFBIG.
  rlim_t file_size = RLIM_INFINITY;
};

/// Runs `body` in a child process and returns its lines (NUL-separated on the
/// way, so a line break inside one shows).
inline std::vector<std::string> run_in_fault_child(std::function<std::vector<std::string>()> body,
                                                   ChildLimits limits = {}) {
  int fds[2];
  if (::pipe(fds) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(3);
    if (limits.file_size != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit r{limits.file_size, limits.file_size};
      if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(4);
    }
    std::string data;
    for (const auto& line : body()) data += line + '\0';
    for (size_t done = 0; done < data.size();) {
      const ssize_t n = ::write(fds[1], data.data() + done, data.size() - done);
      if (n <= 0) ::_exit(5);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string data;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    data.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  std::vector<std::string> lines;
  for (size_t start = 0; start < data.size();) {
    const size_t end = data.find('\0', start);
    lines.push_back(data.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace velmora::testing_faults
