// core/files.h on POSIX systems: file descriptors, so that a pipe is refused
// without waiting and a temporary file is made exclusively.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "core/files.h"
#include "core/files_platform.h"
#include "core/input_paths.h"

namespace velmora::core {
namespace fs = std::filesystem;
using files_detail::fail;

const std::string_view kNativeLineEnd = "\n";
const PathStyle kNativePathStyle = PathStyle::Posix;

// Whole huge pages, so that the hint below covers all of a large input.
constexpr size_t kHugePage = size_t{2} << 20;

char* files_detail::allocate_large(size_t n, size_t& capacity) {
  if (n < 2 * kHugePage) return nullptr;
  capacity = (n + kHugePage - 1) / kHugePage * kHugePage;
  char* p = static_cast<char*>(std::aligned_alloc(kHugePage, capacity));
  if (p) subtitle::advise_huge_pages(p, capacity);
  return p;
}

namespace {

// A regular file open for reading, closed with this. O_NONBLOCK: opening a
// pipe must not wait for a writer; pipes and devices (which may never end)
// are refused once the descriptor says what it is.
class FileToRead {
 public:
  explicit FileToRead(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (fd_ < 0) fail("cannot open file", path, errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      const int error = errno;
      ::close(fd_);
      fail("cannot read file", path, error);
    }
    const auto refuse = [&](const char* what, int error) {
      ::close(fd_);
      fail(what, path, error);
    };
    if (S_ISDIR(st.st_mode)) refuse("cannot read a folder as a file", EISDIR);
    if (!S_ISREG(st.st_mode)) refuse("cannot read what is not a file", ENOTSUP);
    size_ = static_cast<size_t>(st.st_size);
  }
  FileToRead(const FileToRead&) = delete;
  FileToRead& operator=(const FileToRead&) = delete;
  ~FileToRead() { ::close(fd_); }

  int fd() const { return fd_; }
  size_t size() const { return size_; }  // as the status call said

  // The whole file into `bytes`.
  void read_all(const fs::path& path, ByteBuffer& bytes) const {
    // One byte more than the size: a file that grew since shows at once, and
    // one without a size (some virtual files) grows the buffer.
    size_t room = size_ + 1;
    size_t used = 0;
    char* p = bytes.resize_for_overwrite(room);
    for (;;) {
      if (used == room) {
        room = room * 2 + 4096;
        p = bytes.resize_for_overwrite(room);
      }
      const ssize_t got = ::read(fd_, p + used, room - used);
      if (got < 0) {
        if (errno == EINTR) continue;
        fail("cannot read file", path, errno);
      }
      if (got == 0) break;
      used += static_cast<size_t>(got);
    }
    bytes.resize_for_overwrite(used);
  }

 private:
  int fd_;
  size_t size_ = 0;
};

}  // namespace

std::shared_ptr<const void> map_file(const fs::path& path, std::string_view& bytes) {
  const FileToRead file(path);
  if (file.size() > 0) {
    // Every page at once: what is looked up later then finds its page.
    void* p = ::mmap(nullptr, file.size(), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.fd(), 0);
    if (p != MAP_FAILED) {
      bytes = {static_cast<const char*>(p), file.size()};
      return std::shared_ptr<const void>(
          p, [size = file.size()](const void* q) { ::munmap(const_cast<void*>(q), size); });
    }
  }
  auto buffer = std::make_shared<ByteBuffer>();
  file.read_all(path, *buffer);
  bytes = buffer->view();
  return buffer;
}

void read_file(const fs::path& path, ByteBuffer& bytes) { FileToRead(path).read_all(path, bytes); }

struct ReplacingFile::Output {
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
};

void ReplacingFile::Close::operator()(Output* out) const { delete out; }

void ReplacingFile::create_temporary() {
  // Missing folders are made only when the file cannot be created without
  // them: an output folder that is there costs no look.
  if (!out_) out_.reset(new Output);
  bool made_folders = false;
  for (;;) {
    temp_ = files_detail::temporary_name(target_);
    out_->fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out_->fd >= 0) break;
    const int error = errno;
    if (error == EEXIST) continue;
    if (error == ENOENT && !made_folders && target_.has_parent_path()) {
      fs::create_directories(target_.parent_path());
      made_folders = true;
      continue;
    }
    fail("cannot create file", path_, error);
  }
}

void ReplacingFile::put(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(out_->fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("cannot write file", path_, errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void ReplacingFile::close_temporary() {
  if (replaces_) ::fchmod(out_->fd, static_cast<mode_t>(permissions_ & 07777));
  const int closed = ::close(out_->fd);
  out_->fd = -1;
  if (closed != 0) fail("cannot write file", path_, errno);
}

}  // namespace velmora::core
