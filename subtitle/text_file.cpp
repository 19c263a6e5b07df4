#include "subtitle/text_file.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <system_error>

#include "subtitle/unicode_text.h"

namespace subtitle {
namespace fs = std::filesystem;

namespace {

// Universal line ends: CR LF and lone CR become LF. The text moves left by
// `skip` bytes on the way (a byte order mark), all in one pass in place.
void normalize_line_ends(std::string& text, size_t skip = 0) {
  char* out = text.data();
  const char* in = text.data() + skip;
  const char* const end = text.data() + text.size();
  while (in < end) {
    // Eight bytes at a time while they hold no CR.
    while (end - in >= 8) {
      std::uint64_t word;
      std::memcpy(&word, in, 8);
      const std::uint64_t x = word ^ 0x0D0D0D0D0D0D0D0Du;
      if ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) break;
      std::memcpy(out, &word, 8);
      in += 8;
      out += 8;
    }
    const char* stop = in + std::min<std::ptrdiff_t>(end - in, 8);
    while (in < stop) {
      const char c = *in++;
      if (c != '\r') {
        *out++ = c;
        continue;
      }
      *out++ = '\n';
      if (in < end && *in == '\n') ++in;
      break;
    }
  }
  text.resize(static_cast<size_t>(out - text.data()));
}

// Decodes in place, so the bytes of a file become its text without a copy;
// on failure the bytes are left untouched for the next step.
bool strict_utf8(std::string& bytes) {
  const size_t skip = std::string_view(bytes).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (valid_utf8_prefix(std::string_view(bytes).substr(skip)) != bytes.size() - skip) return false;
  normalize_line_ends(bytes, skip);
  return true;
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter open_converter(const char* name) {
  UErrorCode err = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &err));
  if (U_FAILURE(err)) {
    throw std::runtime_error(std::string("ICU has no converter ") + name + ": " + u_errorName(err));
  }
  return c;
}

std::optional<std::string> strict_gb18030(std::string_view bytes) {
  const Converter gb = open_converter("GB18030");
  const Converter utf8 = open_converter("UTF-8");
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(gb.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);

  // One GB18030 byte gives at most 1.5 UTF-8 bytes (two bytes give three).
  std::string text(bytes.size() + bytes.size() / 2 + 16, '\0');
  char* target = text.data();
  const char* source = bytes.data();
  ucnv_convertEx(utf8.get(), gb.get(), &target, text.data() + text.size(), &source,
                 bytes.data() + bytes.size(), nullptr, nullptr, nullptr, nullptr, true, true, &err);
  if (U_FAILURE(err)) return std::nullopt;
  text.resize(static_cast<size_t>(target - text.data()));
  normalize_line_ends(text);
  return text;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const size_t good = valid_utf8_prefix(bytes);
    text.append(bytes.substr(0, good));
    // The byte at the stop starts no valid sequence; later bytes may.
    bytes.remove_prefix(std::min(good + 1, bytes.size()));
  }
  return text;
}

// UTF-16 or UTF-32 after the byte order mark; units that make no character
// (lone surrogates, values beyond U+10FFFF, a cut-off last unit) are dropped.
std::string wide_text(std::string_view bytes, size_t unit, bool big_endian) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t count = bytes.size() / unit;
  auto unit_at = [&](size_t k) {
    char32_t v = 0;
    for (size_t b = 0; b < unit; ++b) {
      const size_t shift = 8 * (big_endian ? unit - 1 - b : b);
      v |= static_cast<char32_t>(p[k * unit + b]) << shift;
    }
    return v;
  };
  std::string text;
  text.reserve(bytes.size());
  for (size_t k = 0; k < count; ++k) {
    char32_t c = unit_at(k);
    if (unit == 2 && c >= 0xD800 && c <= 0xDBFF && k + 1 < count) {
      const char32_t low = unit_at(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++k;
      }
    }
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
    append_utf8(text, c);
  }
  normalize_line_ends(text);
  return text;
}

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path,
                             std::error_code(error ? error : EIO, std::generic_category()));
}

std::string decode_in_place(std::string&& bytes) {
  const std::string_view view = bytes;
  // The UTF-32 little-endian mark begins with the UTF-16 one, so it is tested
  // first.
  if (view.starts_with(std::string_view("\xFF\xFE\0\0", 4))) {
    return wide_text(view.substr(4), 4, false);
  }
  if (view.starts_with(std::string_view("\0\0\xFE\xFF", 4))) {
    return wide_text(view.substr(4), 4, true);
  }
  if (view.starts_with("\xFF\xFE")) return wide_text(view.substr(2), 2, false);
  if (view.starts_with("\xFE\xFF")) return wide_text(view.substr(2), 2, true);

  if (strict_utf8(bytes)) return std::move(bytes);
  if (auto text = strict_gb18030(bytes)) return std::move(*text);
  // A byte order mark left in front would glue itself to the first line:
  // an SRT counter "1" would no longer be a counter and show on screen.
  return lossy_utf8(view.starts_with("\xEF\xBB\xBF") ? view.substr(3) : view);
}

}  // namespace

std::string decode_text(std::string_view bytes) { return decode_in_place(std::string(bytes)); }

std::string safe_read_text(const fs::path& path) {
  std::error_code ec;
  const fs::file_status kind = fs::status(path, ec);
  if (fs::is_directory(kind)) fail("cannot read a folder as a file", path, EISDIR);
  // A pipe would wait for a writer for ever and a device may never end; a
  // path that cannot be looked at fails below with the system's reason.
  if (!ec && !fs::is_regular_file(kind)) fail("cannot read what is not a file", path, ENOTSUP);
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open file", path, errno);

  std::string bytes;
  const auto size = fs::file_size(path, ec);
  if (!ec) {
    bytes.resize(static_cast<size_t>(size));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) fail("cannot read file", path, errno);
    bytes.resize(static_cast<size_t>(in.gcount()));
  }
  // A file that grew since its size was taken, or one without a size.
  if (in && in.peek() != std::ifstream::traits_type::eof()) {
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (in.bad()) fail("cannot read file", path, errno);
  return decode_in_place(std::move(bytes));
}

namespace {

std::string with_line_ends(std::string_view text, std::string_view line_end) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (;;) {
    const auto lf = text.find('\n');
    out.append(text.substr(0, lf));
    if (lf == std::string_view::npos) break;
    out.append(line_end);
    text.remove_prefix(lf + 1);
  }
  return out;
}

fs::path temporary_beside(const fs::path& target) {
  // The clock joins in because some older runtimes give a fixed random_device
  // sequence, and two programs writing the same target must not share a name.
  static thread_local std::mt19937_64 random{
      std::random_device{}() ^
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
  for (;;) {
    fs::path name = ".";
    name += target.filename();
    name += ".tmp-" + std::to_string(random());
    auto candidate = target.parent_path() / name;
    std::error_code ec;
    if (!fs::exists(candidate, ec)) return candidate;
  }
}

}  // namespace

void write_text(const fs::path& path, std::string_view text, std::string_view line_end) {
  write_text(path, std::span<const std::string_view>(&text, 1), line_end);
}

void write_text(const fs::path& path, std::span<const std::string_view> parts,
                std::string_view line_end) {
  // Writing through a symbolic link replaces what it points to, not the link.
  std::error_code ec;
  const fs::path target = fs::is_symlink(path, ec) ? fs::weakly_canonical(path) : path;
  // Only a file is replaced: a rename over a folder fails anyway, one over a
  // device or a pipe would put a plain file in its place.
  const fs::file_status existing = fs::status(target, ec);
  if (fs::is_directory(existing)) fail("cannot replace a folder", path, EISDIR);
  if (!ec && !fs::is_regular_file(existing))
    fail("cannot replace what is not a file", path, ENOTSUP);
  if (target.has_parent_path()) fs::create_directories(target.parent_path());

  const fs::path temp = temporary_beside(target);
  try {
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!out) fail("cannot create file", path, errno);
      for (const std::string_view text : parts) {
        const std::string converted =
            line_end == "\n" ? std::string() : with_line_ends(text, line_end);
        const std::string_view bytes = line_end == "\n" ? text : converted;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      }
      out.flush();
      if (!out) fail("cannot write file", path, errno);
      out.close();
      if (!out) fail("cannot write file", path, errno);
    }
    // The new file takes over the permissions of the one it replaces.
    const auto old = fs::status(target, ec);
    if (!ec && fs::is_regular_file(old)) fs::permissions(temp, old.permissions(), ec);
    fs::rename(temp, target);
  } catch (...) {
    fs::remove(temp, ec);
    throw;
  }
}

}  // namespace subtitle
