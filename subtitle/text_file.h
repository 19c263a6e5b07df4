#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace velmora::subtitle {

#ifdef _WIN32
inline constexpr std::string_view kNativeLineEnd = "\r\n";
#else
inline constexpr std::string_view kNativeLineEnd = "\n";
#endif

/// What decoding made of the bytes of a text file.
struct DecodedText {
  /// UTF-8; with LF line ends whenever an encoding read the bytes whole
  /// (see decode_bytes).
  std::string text;
  /// ICU's name of the encoding the bytes were read in ("UTF-8", "GB18030",
  /// "windows-1251", ...); empty when no encoding read them whole and the
  /// undecodable bytes were dropped.
  std::string encoding;
  /// Bytes dropped because they formed no character.
  size_t dropped_bytes = 0;
};

/// Bytes of a text file to UTF-8 text, whatever the bytes, with LF line ends:
/// UTF-32 or UTF-16 when the file starts with their byte order mark, else
/// strict UTF-8 (a leading mark dropped); else UTF-8 with the undecodable
/// bytes dropped when nearly all of the file is UTF-8; else strict GB18030
/// or what the charset detector finds, whichever fits (a GB18030 reading that
/// looks like Chinese stays); else UTF-8 with the undecodable bytes dropped
/// and nothing else changed, line ends included (every reader takes CR,
/// CR LF and LF alike).
DecodedText decode_bytes(std::string_view bytes);

/// The bytes read strictly in one encoding (an ICU converter name), a byte
/// order mark dropped, with LF line ends. Throws std::invalid_argument for an
/// encoding ICU does not know and std::runtime_error (a message for the
/// user, naming the encoding and the first bad byte) for bytes it cannot read.
DecodedText decode_bytes_as(std::string_view bytes, std::string_view encoding);

/// decode_bytes(bytes).text
std::string decode_text(std::string_view bytes);

/// The whole file, decoded by decode_bytes or, given an encoding, by
/// decode_bytes_as. Throws std::filesystem::filesystem_error (path and system
/// message) when the file cannot be opened or read.
DecodedText read_text(const std::filesystem::path& path, std::string_view encoding = {});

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

/// Decoded text that may be a view of the bytes it came from.
struct TextView {
  /// UTF-8. When the bytes were UTF-8 already this is they themselves (a
  /// leading byte order mark skipped) with their line ends as stored; every
  /// reader takes CR, CR LF and LF alike. Otherwise it is `decoded.text`.
  std::string_view text;
  std::string encoding;
  size_t dropped_bytes = 0;
  DecodedText decoded;
};

/// decode_bytes (or decode_bytes_as, given an encoding) without copying the
/// bytes when they are UTF-8 already. The result may point into `bytes`.
TextView decode_view(std::string_view bytes, std::string_view encoding = {});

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
  void open();
  void put(std::string_view bytes);

  std::filesystem::path path_;
  std::string line_end_;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::string converted_;  // a piece with other line ends than LF
  bool opened_ = false;
  bool expect_new_ = false;
  bool replaces_ = false;  // a file stands at the target: its permissions pass on
  unsigned permissions_ = 0;
#ifdef _WIN32
  std::unique_ptr<std::ofstream> out_;
#else
  int fd_ = -1;
#endif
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

}  // namespace velmora::subtitle
