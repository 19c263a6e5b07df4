// core/files.h on Windows: standard streams over the wide paths of
// std::filesystem, which the runtime opens with the Unicode file calls.
#include <cerrno>
#include <fstream>
#include <memory>
#include <system_error>

#include "core/files.h"
#include "core/files_platform.h"
#include "core/input_paths.h"

namespace velmora::core {
namespace fs = std::filesystem;
using files_detail::fail;

const std::string_view kNativeLineEnd = "\r\n";
const PathStyle kNativePathStyle = PathStyle::Windows;

// The C runtime has no aligned allocation that std::free gives back.
char* files_detail::allocate_large(size_t, size_t&) { return nullptr; }

// For a missing path `status` sets `ec` and neither check fires, so the failure is reported by the
// open below, with its errno.
void read_file(const fs::path& path, ByteBuffer& bytes) {
  std::error_code ec;
  const fs::file_status kind = fs::status(path, ec);
  if (fs::is_directory(kind)) fail("cannot read a folder as a file", path, EISDIR);
  if (!ec && !fs::is_regular_file(kind)) fail("cannot read what is not a file", path, ENOTSUP);
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open file", path, errno);
  const auto size = fs::file_size(path, ec);
  size_t used = 0;
  // One byte more than the size lets the first read run into the end: a file of 10 bytes gets room
  // for 11, reads 10 and stops without another round.
  size_t room = ec ? 4096 : static_cast<size_t>(size) + 1;
  for (;;) {
    char* p = bytes.resize_for_overwrite(used + room);
    in.read(p + used, static_cast<std::streamsize>(room));
    if (in.bad()) fail("cannot read file", path, errno);
    used += static_cast<size_t>(in.gcount());
    if (!in) break;
    // Reached when the file held more than expected or its size was unknown; the room grows with
    // what was read, so the buffer at least doubles each round.
    room = used + 4096;
  }
  bytes.resize_for_overwrite(used);
}

std::shared_ptr<const void> map_file(const fs::path& path, std::string_view& bytes) {
  // Read into memory: a mapping was measured to pay on Linux only.
  auto buffer = std::make_shared<ByteBuffer>();
  read_file(path, *buffer);
  // The view points into the buffer, so it is good only as long as the returned pointer or a copy
  // of it lives.
  bytes = buffer->view();
  return buffer;
}

struct ReplacingFile::Output {
  std::ofstream stream;
};

// Defined here because deleting needs the complete `Output`.
void ReplacingFile::Close::operator()(Output* out) const { delete out; }

void ReplacingFile::create_temporary() {
  std::error_code ec;
  bool made_folders = false;
  for (;;) {
    temp_ = files_detail::temporary_name(target_);
    if (fs::exists(temp_, ec)) continue;
    if (!made_folders && target_.has_parent_path() && !fs::exists(target_.parent_path(), ec)) {
      // Called without an error code, so a folder that cannot be made throws here.
      fs::create_directories(target_.parent_path());
      made_folders = true;
    }
    out_.reset(new Output{std::ofstream(temp_, std::ios::binary | std::ios::trunc)});
    if (!out_->stream) fail("cannot create file", path_, errno);
    break;
  }
}

void ReplacingFile::put(std::string_view bytes) {
  out_->stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out_->stream) fail("cannot write file", path_, errno);
}

void ReplacingFile::close_temporary() {
  // Buffered bytes may fail to reach the disk only now, so flush and close are each checked.
  out_->stream.flush();
  if (!out_->stream) fail("cannot write file", path_, errno);
  out_->stream.close();
  if (!out_->stream) fail("cannot write file", path_, errno);
  out_.reset();
  std::error_code ec;
  // A failure to set the permissions is ignored: the contents are already written.
  if (replaces_) fs::permissions(temp_, static_cast<fs::perms>(permissions_), ec);
}

}  // namespace velmora::core
