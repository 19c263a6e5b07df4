#include "app/input_list.h"

#include <algorithm>

#include "core/input_paths.h"
#include "tk/drops.h"

namespace velmora {

namespace {

const std::vector<FileType> kSubtitleTypes = {
    {"字幕文件", {"*.txt", "*.srt", "*.ass", "*.vtt", "*.ssa"}},
    {"TXT", {"*.txt"}},
    {"SRT", {"*.srt"}},
    {"ASS", {"*.ass"}},
    {"WebVTT", {"*.vtt"}},
    {"SSA", {"*.ssa"}},
    {"所有文件", {"*.*"}},
};

constexpr const char* kDropHint =
    "可拖入 TXT / SRT / ASS / VTT / SSA 文件，或拖入文件夹（会自动递归收集）";

}  // namespace

void InputList::_setup_drop_zone() {
  if (!drops_available()) {
    interp_.set_var(drop_hint_var, "当前环境未启用拖拽组件，可用上方按钮添加文件/文件夹");
    log("[拖入] 未检测到 tkdnd，拖入功能不可用");
    return;
  }
  // The dropped text reaches the handler as one word, never as script. The
  // answer tells the drag source we copied.
  const std::string handler =
      commands_.command_with_answer("on_drop", [this](const std::vector<std::string>& args) {
        _on_drop_files(args.empty() ? std::string() : args[0]);
        return std::string("copy");
      });
  int ok_count = 0;
  for (const std::string& w : {lst_inputs, list_wrap, lbl_drop_hint}) {
    try {
      drops::accept_files(interp_, w, handler);
      ++ok_count;
    } catch (const std::exception& e) {
      log("[拖入] 绑定失败：" + interp_.call({"winfo", "class", w}) + " -> " + e.what());
    }
  }
  if (ok_count > 0) {
    interp_.set_var(drop_hint_var, kDropHint);
    log("[拖入] 已绑定 " + std::to_string(ok_count) + " 个拖入区域");
  } else {
    interp_.set_var(drop_hint_var, "拖入绑定失败，请改用上方按钮添加文件/文件夹");
    log("[拖入] 所有区域绑定失败，当前环境可能不支持拖入");
  }
}

void load_drop_extension(tk::Interp& interp) { drops::load(interp); }

bool InputList::drops_available() { return drops::available(interp_); }

std::vector<std::string> InputList::_parse_drop_paths(const std::string& data) {
  if (data.empty()) return {};
  std::vector<std::string> items;
  try {
    items = interp_.split_list(data);
  } catch (const tk::Error&) {
    items.clear();
  }
  if (items.empty()) items = core::split_dropped_paths(data);
  std::vector<std::string> paths;
  for (const auto& item : items)
    if (!item.empty()) paths.push_back(core::normalize_path(item));
  return paths;
}

void InputList::_on_drop_files(const std::string& data) {
  if (busy_()) return;  // the list stays as the running batch took it
  try {
    const auto paths = _parse_drop_paths(data);
    if (paths.empty()) {
      log("[拖入] 未解析到有效路径：" + core::quoted_literal(data));
      return;
    }
    _add_input_paths(paths, "拖入");
  } catch (const std::exception& e) {
    log(std::string("拖入失败：") + e.what());
  }
}

std::vector<std::string> InputList::_collect_supported_files(const std::string& path) {
  return core::collect_supported_files(path);
}

void InputList::open_inputs(const std::vector<std::string>& paths) { _add_input_paths(paths); }

void InputList::_add_input_paths(const std::vector<std::string>& paths, const std::string& source) {
  std::vector<std::string> added;
  size_t skipped = 0;
  size_t earlier_outputs = 0;
  for (const auto& path : paths) {
    // A folder that holds the output folder would bring back what the last
    // batch wrote.
    const core::CollectedFiles found = core::collect_input_files(path, output_dir);
    earlier_outputs += found.own_outputs.size();
    for (const auto& file : found.files) {
      if (core::add_unique_path(file, input_files, input_file_set))
        added.push_back(input_files.back());
      else
        ++skipped;
    }
  }
  // One Tcl call for all new entries keeps adding a large folder quick.
  if (!added.empty()) {
    std::vector<tk::Word> words{lst_inputs, "insert", "end"};
    words.insert(words.end(), added.begin(), added.end());
    interp_.call(words);
  }
  _refresh_input_label();
  if (!added.empty()) log("[" + source + "] 已加入 " + std::to_string(added.size()) + " 个文件");
  if (skipped) log("[" + source + "] 已跳过 " + std::to_string(skipped) + " 个重复文件");
  if (earlier_outputs)
    log("[" + source + "] 已跳过输出目录中 " + std::to_string(earlier_outputs) +
        " 个此前转换写出的文件");
}

void InputList::_refresh_input_label() {
  const std::string text =
      input_files.empty() ? "未添加文件" : "共 " + std::to_string(input_files.size()) + " 个文件";
  interp_.call({lbl_input, "configure", "-text", text});
}

void InputList::select_input_files() {
  if (busy_()) return;  // Ctrl+O while a batch runs
  const auto paths = dialogs_.open_files("选择输入字幕文件（TXT / SRT / ASS / VTT / SSA，可多选）",
                                         kSubtitleTypes);
  if (paths.empty()) return;
  _add_input_paths(paths, "文件");
}

void InputList::select_input_folder() {
  const auto folder =
      dialogs_.choose_folder("选择字幕文件夹（会递归收集 TXT / SRT / ASS / VTT / SSA）");
  if (!folder) return;
  _add_input_paths({*folder}, "文件夹");
}

namespace {

// Past this many runs of adjacent entries, refilling the list box is cheaper
// than deleting run by run.
constexpr size_t kMaxDeleteRuns = 32;

}  // namespace

void InputList::remove_selected_inputs() {
  if (busy_()) return;  // the Delete key while a batch runs
  std::vector<size_t> selected;
  for (const auto& index : interp_.split_list(interp_.call({lst_inputs, "curselection"})))
    selected.push_back(std::stoul(index));
  if (selected.empty()) return;
  std::sort(selected.begin(), selected.end());
  std::vector<std::string> kept;
  kept.reserve(input_files.size());
  for (size_t i = 0, k = 0; i < input_files.size(); ++i) {
    while (k < selected.size() && selected[k] < i) ++k;
    if (k < selected.size() && selected[k] == i) {
      input_file_set.erase(core::duplicate_key(input_files[i]));
    } else {
      kept.push_back(std::move(input_files[i]));
    }
  }
  input_files = std::move(kept);

  // Each delete of the list box costs time in proportion to the entries after
  // it, so entry by entry a large selection froze the window for minutes.
  // A few runs of adjacent entries go one call each, from the end so that
  // the indices before stay valid; a scattered selection refills the list.
  std::vector<std::pair<size_t, size_t>> runs;
  for (size_t r = selected.size(); r > 0 && runs.size() <= kMaxDeleteRuns;) {
    const size_t last = selected[--r];
    size_t first = last;
    while (r > 0 && selected[r - 1] + 1 == first) first = selected[--r];
    runs.emplace_back(first, last);
  }
  if (runs.size() <= kMaxDeleteRuns) {
    for (const auto& [first, last] : runs)
      interp_.call(
          {lst_inputs, "delete", static_cast<long long>(first), static_cast<long long>(last)});
  } else {
    // The first visible entry stays in view, as deleting would have left it.
    const long long top = std::stoll(interp_.call({lst_inputs, "nearest", 0}));
    const auto above = std::lower_bound(selected.begin(), selected.end(), static_cast<size_t>(top));
    interp_.call({lst_inputs, "delete", 0, "end"});
    std::vector<tk::Word> insert{lst_inputs, "insert", "end"};
    for (const std::string& path : input_files) insert.emplace_back(path);
    interp_.call(insert);
    interp_.call({lst_inputs, "yview", top - (above - selected.begin())});
  }
  _refresh_input_label();
  log("已移除 " + std::to_string(selected.size()) + " 个选中文件");
}

void InputList::clear_inputs() {
  input_files.clear();
  input_file_set.clear();
  interp_.call({lst_inputs, "delete", 0, "end"});
  _refresh_input_label();
  log("已清空输入文件列表");
}

void InputList::select_output_dir() {
  const auto folder = dialogs_.choose_folder("选择输出目录");
  if (!folder) return;
  output_dir = *folder;
  interp_.call({outdir_display, "configure", "-text", output_dir});
  log("输出目录：" + output_dir);
}

}  // namespace velmora
