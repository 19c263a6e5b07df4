#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace velmora::testing_support {

/// Writes the bytes to a file, creating its folders.
inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// The bytes of a file; empty when it cannot be read.
inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// A report without the lines on this machine's fonts: a family that is
/// not installed, characters an installed font lacks. Which fonts a
/// machine has differs from one to the next (none of the test machines has
/// Microsoft YaHei, Windows has Arial), so the tests of other things leave
/// them out; the font tests check them.
inline std::string without_font_lines(std::string report) {
  const auto machine_line = [](std::string_view line) {
    return (line.starts_with("[字体] 未安装字体：") && line.ends_with("，播放器将使用替代字体")) ||
           (line.starts_with("[警告] 字体「") && line.find("」缺少 ") != std::string_view::npos);
  };
  std::string out;
  for (size_t at = 0; at < report.size();) {
    size_t end = report.find('\n', at);
    end = end == std::string::npos ? report.size() : end + 1;
    const std::string_view line = std::string_view(report).substr(at, end - at);
    if (!machine_line(line.substr(0, line.ends_with('\n') ? line.size() - 1 : line.size())))
      out.append(line);
    at = end;
  }
  return out;
}

}  // namespace velmora::testing_support
