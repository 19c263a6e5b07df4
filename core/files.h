#pragma once

// Text files on disk: read whole, and replaced whole or not at all. What
// differs between platforms in that sits in one file for each
// (core/files_posix.cpp, core/files_win32.cpp), which CMake picks; decoding
// (subtitle/text_decode.h) and the formats above it never see a path.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "subtitle/text_decode.h"

namespace velmora::core {

/// "\r\n" on Windows, "\n" elsewhere: the line end of the text files written.
extern const std::string_view kNativeLineEnd;

/// The whole file, decoded by decode_bytes or, given an encoding, by
/// decode_bytes_as. Throws std::filesystem::filesystem_error (path and system
/// message) when the file cannot be opened or read.
subtitle::DecodedText read_text(const std::filesystem::path& path, std::string_view encoding = {});

/// read_text(path).text
std::string safe_read_text(const std::filesystem::path& path);

/// Bytes of one file, in memory kept from one file to the next: it is
/// neither zero-filled before a read nor given back between files.
class ByteBuffer {
 public:
  std::string_view view() const { return {data_.get(), size_}; }
  /// Makes room for n bytes and sets the size to n; the bytes are whatever
  /// was there.
  char* resize_for_overwrite(size_t n);

 private:
  struct Free {
    void operator()(char* p) const;
  };
  std::unique_ptr<char[], Free> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

/// Reads the whole file into `bytes` with one status call; fails as
/// read_text does.
void read_file(const std::filesystem::path& path, ByteBuffer& bytes);

/// The bytes of a file for reading only, for as long as the returned owner
/// lives: mapped into memory where the system allows (a file read in place
/// costs neither a copy nor fresh pages), else read. Fails as read_file
/// does.
std::shared_ptr<const void> map_file(const std::filesystem::path& path, std::string_view& bytes);

/// A file that replaces `path` whole or not at all, written in pieces as
/// they come: the pieces go to a temporary file beside it, which commit()
/// renames over it; without commit() the temporary file is removed. Writing
/// through a symbolic link replaces what it points to; the new file takes
/// over the permissions of the one it replaces; missing folders are made.
/// Every step throws std::filesystem::filesystem_error naming `path`.
class ReplacingFile {
 public:
  explicit ReplacingFile(std::filesystem::path path, std::string_view line_end = kNativeLineEnd);
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  /// Nothing is known to stand at the path: it is written without a look at
  /// what stands there. Should something have come since, it is replaced as
  /// a plain file would be (a folder still fails).
  void expect_new() { expect_new_ = true; }

  /// Writes text as UTF-8, each LF as the line end. Nothing is created
  /// before the first call.
  void write(std::string_view text);
  void commit();

 private:
  // The open temporary file, as the platform holds it.
  struct Output;
  struct Close {
    void operator()(Output* out) const;
  };

  void open();
  // The platform's steps: create the temporary file (and missing folders),
  // write bytes to it, and close it with the permissions passed on.
  void create_temporary();
  void put(std::string_view bytes);
  void close_temporary();

  std::filesystem::path path_;
  std::string line_end_;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::string converted_;  // a piece with other line ends than LF
  bool opened_ = false;
  bool expect_new_ = false;
  bool replaces_ = false;  // a file stands at the target: its permissions pass on
  unsigned permissions_ = 0;
  std::unique_ptr<Output, Close> out_;
};

/// Writes the text as UTF-8 without byte order mark, each LF as line_end,
/// creating missing folders. The file is replaced whole or not at all: the
/// text goes to a temporary file beside it that is then renamed over it.
/// Throws std::filesystem::filesystem_error when a step fails.
void write_text(const std::filesystem::path& path, std::string_view text,
                std::string_view line_end = kNativeLineEnd);
/// The same for a text given in parts, written one after the other, so that
/// a large document need not be joined in memory first.
void write_text(const std::filesystem::path& path, std::span<const std::string_view> parts,
                std::string_view line_end = kNativeLineEnd);

}  // namespace velmora::core
