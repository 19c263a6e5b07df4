#include "core/input_paths.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "subtitle/ass_writer.h"
#include "subtitle/unicode_text.h"
#include "template/setting_values.h"

namespace velmora::core {

namespace fs = std::filesystem;

namespace {

// Splits `rest` at separators, drops "." and resolves ".." lexically; a ".."
// that would climb above a root is dropped, one without a root is kept.
std::vector<std::string_view> components(std::string_view rest, bool rooted, PathStyle style) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !is_separator(rest[j], style)) ++j;
    const std::string_view part = rest.substr(i, j - i);
    if (part.empty() || part == ".") {
      // nothing
    } else if (part == "..") {
      if (!out.empty() && out.back() != "..")
        out.pop_back();
      else if (!rooted)
        out.push_back(part);
    } else {
      out.push_back(part);
    }
    i = j + 1;
  }
  return out;
}

std::string join(std::string prefix, const std::vector<std::string_view>& parts, char sep) {
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) prefix += sep;
    prefix += parts[i];
  }
  return prefix;
}

std::string normalize_windows(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '/', '\\');
  // Drive or network prefix: "C:" or "\\server\share".
  std::string prefix;
  std::string_view rest = p;
  if (p.size() >= 2 && p[1] == ':') {
    prefix = p.substr(0, 2);
    rest.remove_prefix(2);
  } else if (p.size() > 2 && p[0] == '\\' && p[1] == '\\' && p[2] != '\\') {
    const size_t server_end = p.find('\\', 2);
    if (server_end != std::string::npos) {
      const size_t share_end = p.find('\\', server_end + 1);
      if (share_end != server_end + 1) {
        const size_t end = share_end == std::string::npos ? p.size() : share_end;
        prefix = p.substr(0, end);
        rest.remove_prefix(end);
      }
    }
  }
  const bool rooted = !rest.empty() && rest[0] == '\\';
  if (rooted) prefix += '\\';
  const auto parts = components(rest, rooted, PathStyle::Windows);
  if (prefix.empty() && parts.empty()) return ".";
  return join(prefix, parts, '\\');
}

std::string normalize_posix(std::string_view path) {
  if (path.empty()) return ".";
  size_t slashes = 0;
  while (slashes < path.size() && path[slashes] == '/') ++slashes;
  // POSIX leaves the meaning of exactly two leading slashes to the system.
  const std::string prefix = slashes == 2 ? "//" : slashes ? "/" : "";
  const auto parts = components(path.substr(slashes), slashes > 0, PathStyle::Posix);
  if (prefix.empty() && parts.empty()) return ".";
  return join(prefix, parts, '/');
}

}  // namespace

std::string_view base_name(std::string_view path, PathStyle style) {
  size_t start = path.size();
  while (start > 0 && !is_separator(path[start - 1], style)) --start;
  return path.substr(start);
}

std::string normalize_path(std::string_view path, PathStyle style) {
  return style == PathStyle::Windows ? normalize_windows(path) : normalize_posix(path);
}

std::string duplicate_key(std::string_view path, PathStyle style) {
  std::string key = normalize_path(path, style);
  if (style != PathStyle::Windows) return key;
  // Windows compares names without regard to case, beyond ASCII too.
  std::u32string wide = subtitle::to_u32(key);
  for (char32_t& c : wide) c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  return subtitle::to_utf8(wide);
}

std::string extension_of(std::string_view path, PathStyle style) {
  const std::string_view name = base_name(path, style);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return "";
  // Dots that only lead the name (".txt", "..srt") make no extension.
  if (name.find_first_not_of('.') > dot) return "";
  return subtitle::ascii_lower(name.substr(dot));
}

bool has_supported_extension(std::string_view path, PathStyle style) {
  const std::string ext = extension_of(path, style);
  return ext == ".txt" || ext == ".srt" || ext == ".ass" || ext == ".vtt" || ext == ".ssa";
}

fs::path to_fs_path(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string from_fs_path(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

namespace {

// A digit takes the place of '0' among the other characters: blanks and
// most punctuation before numbers, letters after them.
constexpr char32_t kDigitPlace = U'0';

char32_t folded(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(subtitle::ascii_lower(static_cast<char>(c)));
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

// A run of digits: where its value starts (past leading zeros), where it
// ends and how many digits its value has.
struct DigitRun {
  size_t first, end, count;
};

DigitRun digit_run(std::string_view s, size_t i) {
  DigitRun run{i, i, 0};
  while (run.end < s.size()) {
    size_t next = run.end;
    const int d = subtitle::decimal_digit(subtitle::next_code_point(s, next));
    if (d < 0) break;
    if (d == 0 && run.count == 0) {
      run.first = next;
    } else {
      ++run.count;
    }
    run.end = next;
  }
  return run;
}

// Two numbers: the one of fewer digits is smaller, else the first digit
// that differs tells.
int compare_numbers(std::string_view a, const DigitRun& x, std::string_view b, const DigitRun& y) {
  if (x.count != y.count) return x.count < y.count ? -1 : 1;
  for (size_t i = x.first, j = y.first; i < x.end;) {
    const int da = subtitle::decimal_digit(subtitle::next_code_point(a, i));
    const int db = subtitle::decimal_digit(subtitle::next_code_point(b, j));
    if (da != db) return da < db ? -1 : 1;
  }
  return 0;
}

int natural_compare(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t ni = i, nj = j;
    const char32_t ca = subtitle::next_code_point(a, ni);
    const char32_t cb = subtitle::next_code_point(b, nj);
    const bool da = subtitle::decimal_digit(ca) >= 0, db = subtitle::decimal_digit(cb) >= 0;
    if (da && db) {
      const DigitRun x = digit_run(a, i), y = digit_run(b, j);
      if (const int c = compare_numbers(a, x, b, y)) return c;
      i = x.end;
      j = y.end;
      continue;
    }
    const char32_t fa = da ? kDigitPlace : folded(ca), fb = db ? kDigitPlace : folded(cb);
    if (fa != fb) return fa < fb ? -1 : 1;
    i = ni;
    j = nj;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// The name less its extension, and the extension; dots that only lead a
// name (".hidden") make no extension.
std::pair<std::string_view, std::string_view> stem_and_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_not_of('.') > dot) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
  const auto [stem_a, ext_a] = stem_and_extension(a);
  const auto [stem_b, ext_b] = stem_and_extension(b);
  if (const int c = natural_compare(stem_a, stem_b)) return c < 0;
  if (const int c = natural_compare(ext_a, ext_b)) return c < 0;
  return a < b;
}

namespace {

void walk(const fs::path& folder, const std::string& folder_text, std::vector<std::string>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;  // cannot be listed: passed over with everything below
  std::vector<std::pair<fs::path, std::string>> subfolders;
  const char sep = kNativePathStyle == PathStyle::Windows ? '\\' : '/';
  const std::string base = folder_text.empty() || is_separator(folder_text.back(), kNativePathStyle)
                               ? folder_text
                               : folder_text + sep;
  // By name, as natural_less orders names: the file system's own order
  // differs from one machine (and one copy of a folder) to the next, and
  // with it the list, the log and which of two inputs of one name gets
  // "NAME (2).ass".
  std::vector<std::string> files;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code kind_ec;
    std::string name = from_fs_path(entry.path().filename());
    if (entry.is_directory(kind_ec)) {
      // A link to a folder is neither walked (loops, or a whole disk behind
      // one link) nor a file.
      if (!entry.is_symlink(kind_ec)) subfolders.emplace_back(entry.path(), std::move(name));
      continue;
    }
    if (has_supported_extension(name)) files.push_back(std::move(name));
  }
  std::sort(files.begin(), files.end(), natural_less);
  for (const std::string& name : files) out.push_back(base + name);
  std::sort(subfolders.begin(), subfolders.end(),
            [](const auto& x, const auto& y) { return natural_less(x.second, y.second); });
  for (const auto& [path, name] : subfolders) walk(path, base + name, out);
}

}  // namespace

std::vector<std::string> collect_supported_files(std::string_view path) {
  if (path.empty()) return {};
  const std::string normal = normalize_path(path);
  const fs::path p = to_fs_path(normal);
  std::error_code ec;
  const fs::file_status status = fs::status(p, ec);
  if (fs::is_regular_file(status)) {
    if (has_supported_extension(normal)) return {normal};
    return {};
  }
  if (fs::is_directory(status)) {
    std::vector<std::string> out;
    walk(p, normal, out);
    return out;
  }
  return {};
}

bool is_velmora_output(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  // Read as an editor that saved it again leaves it: comment lines may come
  // before the Title, and a Title after the section is not the script's.
  enum class Place { BeforeSection, InSection, After } place = Place::BeforeSection;
  bool ours = false;
  subtitle::for_each_line(head, [&](std::string_view raw) {
    const std::string_view line = subtitle::trim(raw);
    if (place == Place::After || line.empty()) return;
    if (line.starts_with('[')) {
      place = place == Place::BeforeSection && subtitle::equals_ascii_ci(line, "[Script Info]")
                  ? Place::InSection
                  : Place::After;
      return;
    }
    if (place != Place::InSection) {
      place = Place::After;  // text before any section: not an ASS script of ours
      return;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        !subtitle::equals_ascii_ci(subtitle::trim(line.substr(0, colon)), "Title"))
      return;
    const std::string_view title = subtitle::trim(line.substr(colon + 1));
    ours = title == tmpl::kCustomStyleTitle || title == subtitle::kTemplateModeTitle;
    place = Place::After;
  });
  return ours;
}

namespace {

// The first Title line of our outputs comes at once; an editor's comments
// before it take a few hundred bytes.
constexpr size_t kHeadBytes = 64 * 1024;

bool file_is_velmora_output(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(kHeadBytes, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  return is_velmora_output(head);
}

// The key of a folder as the file it is, links resolved.
std::string real_folder_key(std::string_view folder) {
  std::error_code ec;
  const fs::path p = to_fs_path(folder.empty() ? "." : folder);
  const fs::path real = fs::weakly_canonical(p, ec);
  return duplicate_key(from_fs_path(ec ? fs::absolute(p, ec) : real));
}

bool is_in_folder(const std::string& key, const std::string& folder_key) {
  if (!key.starts_with(folder_key)) return false;
  return key.size() == folder_key.size() ||
         (!folder_key.empty() && is_separator(folder_key.back())) ||
         is_separator(key[folder_key.size()]);
}

}  // namespace

CollectedFiles collect_input_files(std::string_view path, std::string_view output_dir) {
  CollectedFiles found;
  found.files = collect_supported_files(path);
  std::error_code ec;
  if (output_dir.empty() || !fs::is_directory(to_fs_path(normalize_path(path)), ec)) return found;
  const std::string out_key = real_folder_key(output_dir);
  // A walk lists a folder's files together: each folder is resolved once.
  std::string folder, folder_key;
  std::vector<std::string> taken;
  for (std::string& file : found.files) {
    bool earlier_output = false;
    if (extension_of(file) == ".ass") {
      const std::string_view parent =
          std::string_view(file).substr(0, file.size() - base_name(file).size());
      if (parent != folder) {
        folder = parent;
        folder_key = real_folder_key(parent);
      }
      earlier_output =
          is_in_folder(folder_key, out_key) && file_is_velmora_output(to_fs_path(file));
    }
    (earlier_output ? found.own_outputs : taken).push_back(std::move(file));
  }
  found.files = std::move(taken);
  return found;
}

std::vector<std::string> split_dropped_paths(std::string_view data) {
  std::vector<std::string> out;
  const std::u32string text(subtitle::trim(std::u32string_view(subtitle::to_u32(data))));
  std::u32string current;
  bool in_braces = false;
  auto finish = [&] {
    const std::u32string_view item = subtitle::trim(std::u32string_view(current));
    if (!item.empty()) out.push_back(subtitle::to_utf8(item));
    current.clear();
  };
  for (char32_t c : text) {
    if (c == U'{' && !in_braces) {
      in_braces = true;
    } else if (c == U'}' && in_braces) {
      in_braces = false;
      finish();
    } else if (!in_braces && subtitle::is_space(c)) {
      if (!current.empty()) finish();
    } else {
      current.push_back(c);
    }
  }
  finish();
  return out;
}

namespace {

// Separators, controls, formats, private and unassigned code points would be
// invisible or ambiguous in a log line.
bool printable(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string quoted_literal(std::string_view text) {
  const bool has_single = text.find('\'') != std::string_view::npos;
  const bool has_double = text.find('"') != std::string_view::npos;
  const char32_t quote = has_single && !has_double ? U'"' : U'\'';
  std::string out(1, static_cast<char>(quote));
  char buf[16];
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const char32_t c = subtitle::next_code_point(text, i);
    if (c == 0xFFFD && i - start == 1) {
      // A byte that is no UTF-8 (a file name on Linux may hold any): shown
      // as the byte it is.
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[start]));
      out += buf;
    } else if (c == quote || c == U'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == U'\t') {
      out += "\\t";
    } else if (c == U'\n') {
      out += "\\n";
    } else if (c == U'\r') {
      out += "\\r";
    } else if (c != U' ' && !printable(c)) {
      std::snprintf(buf, sizeof buf,
                    c < 0x100     ? "\\x%02x"
                    : c < 0x10000 ? "\\u%04x"
                                  : "\\U%08x",
                    static_cast<unsigned>(c));
      out += buf;
    } else {
      subtitle::append_utf8(out, c);
    }
  }
  out += static_cast<char>(quote);
  return out;
}

std::string path_for_log(std::string_view path) {
  if (subtitle::valid_utf8_prefix(path) != path.size()) return quoted_literal(path);
  for (size_t i = 0; i < path.size();) {
    const int8_t type = u_charType(static_cast<UChar32>(subtitle::next_code_point(path, i)));
    if (type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR)
      return quoted_literal(path);
  }
  return std::string(path);
}

bool add_unique_path(std::string_view path, std::vector<std::string>& files,
                     std::unordered_set<std::string>& keys, PathStyle style) {
  std::string normal = normalize_path(path, style);
  if (!keys.insert(duplicate_key(normal, style)).second) return false;
  files.push_back(std::move(normal));
  return true;
}

bool add_unique_path(std::string_view path, std::vector<std::string>& files,
                     std::unordered_set<std::string>& keys,
                     const std::function<std::string(std::string_view)>& key) {
  std::string normal = normalize_path(path);
  if (!keys.insert(key(normal)).second) return false;
  files.push_back(std::move(normal));
  return true;
}

}  // namespace velmora::core
