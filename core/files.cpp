#include "core/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <system_error>
#include <utility>

#include "core/files_platform.h"

namespace velmora::core {
namespace fs = std::filesystem;

namespace files_detail {

void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path,
                             std::error_code(error ? error : EIO, std::generic_category()));
}

fs::path temporary_name(const fs::path& target) {
  // The clock joins in because some older runtimes give a fixed random_device
  // sequence, and two programs writing the same target must not share a name.
  static thread_local std::mt19937_64 random{
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
  fs::path name = ".";
  name += target.filename();
  name += ".tmp-" + std::to_string(random());
  return target.parent_path() / name;
}

}  // namespace files_detail

using files_detail::fail;

void ByteBuffer::Free::operator()(char* p) const { std::free(p); }

char* ByteBuffer::resize_for_overwrite(size_t n) {
  if (n > capacity_) {
    // Not zero-filled: the bytes are about to be overwritten.
    size_t capacity = n;
    char* grown = files_detail::allocate_large(n, capacity);
    if (!grown) grown = static_cast<char*>(std::malloc(capacity));
    if (!grown) throw std::bad_alloc();
    if (size_) std::memcpy(grown, data_.get(), std::min(size_, n));
    data_.reset(grown);
    capacity_ = capacity;
  }
  size_ = n;
  return data_.get();
}

subtitle::DecodedText read_text(const fs::path& path, std::string_view encoding) {
  ByteBuffer bytes;
  read_file(path, bytes);
  if (!encoding.empty()) return subtitle::decode_bytes_as(bytes.view(), encoding);
  return subtitle::decode_bytes(bytes.view());
}

std::string safe_read_text(const fs::path& path) { return read_text(path).text; }

namespace {

void append_with_line_ends(std::string& out, std::string_view text, std::string_view line_end) {
  for (;;) {
    const auto lf = text.find('\n');
    out.append(text.substr(0, lf));
    if (lf == std::string_view::npos) break;
    out.append(line_end);
    text.remove_prefix(lf + 1);
  }
}

}  // namespace

ReplacingFile::ReplacingFile(fs::path path, std::string_view line_end)
    : path_(std::move(path)), line_end_(line_end) {}

ReplacingFile::~ReplacingFile() {
  if (!opened_) return;
  out_.reset();
  std::error_code ec;
  fs::remove(temp_, ec);
}

void ReplacingFile::open() {
  // One status call says all: a new file, a file to replace (whose
  // permissions pass on), a link to write through, or what must not be
  // replaced: a rename over a folder fails anyway, one over a device or a
  // pipe would put a plain file in its place.
  std::error_code ec;
  target_ = path_;
  fs::file_status existing =
      expect_new_ ? fs::file_status(fs::file_type::not_found) : fs::symlink_status(path_, ec);
  if (fs::is_symlink(existing)) {
    target_ = fs::weakly_canonical(path_);
    existing = fs::status(target_, ec);
  }
  if (fs::is_directory(existing)) fail("cannot replace a folder", path_, EISDIR);
  if (fs::exists(existing) && !fs::is_regular_file(existing))
    fail("cannot replace what is not a file", path_, ENOTSUP);
  replaces_ = fs::is_regular_file(existing);
  permissions_ = static_cast<unsigned>(existing.permissions());
  create_temporary();
  opened_ = true;
}

void ReplacingFile::write(std::string_view text) {
  if (!opened_) open();
  if (line_end_ == "\n") return put(text);
  converted_.clear();
  append_with_line_ends(converted_, text, line_end_);
  put(converted_);
}

void ReplacingFile::commit() {
  if (!opened_) open();
  close_temporary();
  fs::rename(temp_, target_);
  opened_ = false;
}

void write_text(const fs::path& path, std::string_view text, std::string_view line_end) {
  write_text(path, std::span<const std::string_view>(&text, 1), line_end);
}

void write_text(const fs::path& path, std::span<const std::string_view> parts,
                std::string_view line_end) {
  ReplacingFile file(path, line_end);
  for (const std::string_view text : parts) file.write(text);
  file.commit();
}

}  // namespace velmora::core
