/*
 * Turns each dialog request into one Tk command, run with the main window "." as parent, and Tk's
 * text answer into a C++ value. Arguments travel as separate words, so titles and file names need
 * no quoting. An empty answer from Tk means cancelled and comes back as nullopt, or as an empty
 * list from open_files. An error from Tk leaves as the exception thrown by Interp::call.
 */
#include "tk/dialogs.h"

#include <stdexcept>

#include "tk/interp.h"

namespace velmora {

namespace {

tk::Word filetypes_word(const std::vector<FileType>& types) {
  std::vector<tk::Word> entries;
  for (const auto& type : types) entries.push_back({type.name, type.patterns});
  return tk::Word(entries);
}

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> TkDialogs::open_file(const std::string& title,
                                                const std::vector<FileType>& types) {
  return non_empty(interp_.call(
      {"tk_getOpenFile", "-parent", ".", "-title", title, "-filetypes", filetypes_word(types)}));
}

std::vector<std::string> TkDialogs::open_files(const std::string& title,
                                               const std::vector<FileType>& types) {
  const std::string chosen = interp_.call({"tk_getOpenFile", "-parent", ".", "-multiple", 1,
                                           "-title", title, "-filetypes", filetypes_word(types)});
  // With -multiple Tk answers in list notation, so a path with spaces arrives braced and must be
  // split by Tcl's rules. A cancelled dialog gives "", which splits into no items.
  return interp_.split_list(chosen);
}

std::optional<std::string> TkDialogs::choose_folder(const std::string& title) {
  return non_empty(interp_.call({"tk_chooseDirectory", "-parent", ".", "-title", title}));
}

std::optional<std::string> TkDialogs::save_file(const std::string& title,
                                                const std::string& default_extension,
                                                const std::string& initial_file,
                                                const std::vector<FileType>& types) {
  return non_empty(interp_.call(
      {"tk_getSaveFile", "-parent", ".", "-title", title, "-defaultextension", default_extension,
       "-initialfile", initial_file, "-filetypes", filetypes_word(types), "-confirmoverwrite", 1}));
}

std::optional<Rgb> TkDialogs::choose_color(const std::string& title, const std::string& initial) {
  std::vector<tk::Word> words{"tk_chooseColor", "-parent", ".", "-initialcolor", initial};
  if (!title.empty()) words.insert(words.end(), {"-title", title});  // else Tk's own title
  const std::string chosen = interp_.call(words);
  if (chosen.empty()) return std::nullopt;
  // Tk answers "#rrggbb" (or a longer form with more digits per channel).
  const std::string rgb = interp_.call({"winfo", "rgb", ".", chosen});
  const auto parts = interp_.split_list(rgb);
  if (parts.size() != 3) throw std::runtime_error("unexpected colour: " + chosen);
  // 65535 / 255 is 257, so this maps back to 0..255: #ff8000 gives 65535 32896 0, hence 255, 128,
  // 0. Longer forms lose their extra precision by truncation.
  return Rgb{std::stoi(parts[0]) / 257, std::stoi(parts[1]) / 257, std::stoi(parts[2]) / 257};
}

void TkDialogs::message_box(const char* icon, const std::string& title,
                            const std::string& message) {
  // Returns once the user closes the box; with the one button of type ok, Tk's answer carries no
  // choice and is dropped.
  interp_.call({"tk_messageBox", "-parent", ".", "-icon", icon, "-type", "ok", "-title", title,
                "-message", message});
}

void TkDialogs::info(const std::string& title, const std::string& message) {
  message_box("info", title, message);
}
void TkDialogs::warning(const std::string& title, const std::string& message) {
  message_box("warning", title, message);
}
void TkDialogs::error(const std::string& title, const std::string& message) {
  message_box("error", title, message);
}

}  // namespace velmora
