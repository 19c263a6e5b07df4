#include "core/zh_data.h"

#include <rapidjson/document.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/files.h"
#include "core/input_paths.h"
#include "core/program_args.h"

namespace velmora::core {

namespace {

namespace fs = std::filesystem;

// The bytes of one of OpenCC's files, which `bytes` views while the owner
// lives.
std::shared_ptr<const void> file_bytes(const fs::path& path, std::string_view& bytes) {
  try {
    return map_file(path, bytes);
  } catch (const std::exception& e) {
    throw std::runtime_error("无法读取简繁转换词典 " + path_for_log(from_fs_path(path)) + "：" +
                             e.what());
  }
}

// Dictionaries by file: s2t, s2twp and s2hk share the largest.
std::mutex cache_mutex;
std::map<fs::path, std::shared_ptr<const subtitle::ZhDictionary>> dictionaries;
std::map<fs::path, std::shared_ptr<const subtitle::ZhConversion>> conversions;

// The dictionary OpenCC names "NAME.ocd2" (its compiled form): the build's
// image NAME.trie, read in place, or else the text NAME.txt (a folder of
// OpenCC's text files), built here.
std::shared_ptr<const subtitle::ZhDictionary> dictionary(const fs::path& folder,
                                                         const fs::path& name) {
  fs::path image = folder / name.filename();
  image.replace_extension(".trie");
  fs::path text = image;
  text.replace_extension(".txt");
  std::error_code ec;
  const bool built = fs::exists(image, ec) || !fs::exists(text, ec);
  auto& d = dictionaries[built ? image : text];
  if (d) return d;
  std::string_view bytes;
  std::shared_ptr<const void> keep = file_bytes(built ? image : text, bytes);
  if (!built) return d = std::make_shared<const subtitle::ZhDictionary>(bytes);
  try {
    d = std::make_shared<const subtitle::ZhDictionary>(std::move(keep), bytes);
  } catch (const std::runtime_error&) {
    throw std::runtime_error("简繁转换词典已损坏，请重新安装：" +
                             path_for_log(from_fs_path(image)));
  }
  return d;
}

class BadConfig : public std::runtime_error {
 public:
  BadConfig() : std::runtime_error("") {}
};

// The dictionaries a "dict" object names, a group's in its order.
void add_dicts(const rapidjson::Value& dict, const fs::path& folder,
               std::vector<std::shared_ptr<const subtitle::ZhDictionary>>& out) {
  if (!dict.IsObject() || !dict.HasMember("type") || !dict["type"].IsString()) throw BadConfig();
  const std::string_view type = dict["type"].GetString();
  if (type == "group") {
    if (!dict.HasMember("dicts") || !dict["dicts"].IsArray()) throw BadConfig();
    for (const auto& d : dict["dicts"].GetArray()) add_dicts(d, folder, out);
    return;
  }
  if (!dict.HasMember("file") || !dict["file"].IsString()) throw BadConfig();
  out.push_back(dictionary(folder, to_fs_path(dict["file"].GetString())));
}

}  // namespace

std::vector<fs::path> opencc_folders() {
  std::vector<fs::path> folders;
  const fs::path self = program_file();
  if (!self.empty())
    folders.push_back(self.parent_path().parent_path() / "share" / "velmora" / "opencc");
#ifdef VELMORA_OPENCC_BUILD_DIR
  folders.push_back(to_fs_path(VELMORA_OPENCC_BUILD_DIR));
#endif
  return folders;
}

fs::path opencc_folder() {
  for (const fs::path& folder : opencc_folders()) {
    std::error_code ec;
    if (fs::is_regular_file(folder / "s2t.json", ec)) return folder;
  }
  return {};
}

std::shared_ptr<const subtitle::ZhConversion> load_zh_conversion(std::string_view mode,
                                                                 const fs::path& folder) {
  if (folder.empty()) {
    std::string looked;
    for (const fs::path& f : opencc_folders())
      looked += (looked.empty() ? "" : "、") + path_for_log(from_fs_path(f));
    throw std::runtime_error("找不到简繁转换词典（OpenCC），已查找：" + looked);
  }
  const fs::path config = folder / to_fs_path(std::string(mode) + ".json");
  std::lock_guard lock(cache_mutex);
  if (const auto found = conversions.find(config); found != conversions.end()) return found->second;
  std::string_view text;
  const std::shared_ptr<const void> keep = file_bytes(config, text);
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  auto conversion = std::make_shared<subtitle::ZhConversion>();
  try {
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("conversion_chain") ||
        !doc["conversion_chain"].IsArray())
      throw BadConfig();
    if (doc.HasMember("segmentation") && doc["segmentation"].IsObject() &&
        doc["segmentation"].HasMember("dict")) {
      std::vector<std::shared_ptr<const subtitle::ZhDictionary>> seg;
      add_dicts(doc["segmentation"]["dict"], folder, seg);
      if (seg.size() != 1) throw BadConfig();
      conversion->segmentation = seg.front();
    }
    for (const auto& step : doc["conversion_chain"].GetArray()) {
      if (!step.IsObject() || !step.HasMember("dict")) throw BadConfig();
      add_dicts(step["dict"], folder, conversion->chain.emplace_back());
    }
    if (conversion->chain.empty()) throw BadConfig();
  } catch (const BadConfig&) {
    throw std::runtime_error("不是 OpenCC 的转换配置：" + path_for_log(from_fs_path(config)));
  }
  conversions.emplace(config, conversion);
  return conversion;
}

}  // namespace velmora::core
