#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/commands.h"
#include "app/log_panel.h"
#include "tk/dialogs.h"
#include "tk/interp.h"

namespace velmora {

/// The files to convert (added by button, drop or command line, each once)
/// and the output folder, with the controls that show them.
class InputList {
 public:
  /// `busy` says whether a batch is running: the list then stays as the
  /// batch took it.
  InputList(tk::Interp& interp, Dialogs& dialogs, LogPanel& log, Commands& commands,
            std::function<bool()> busy)
      : interp_(interp),
        dialogs_(dialogs),
        log_(log),
        commands_(commands),
        busy_(std::move(busy)) {}

  void select_input_files();
  void select_input_folder();
  void remove_selected_inputs();
  void clear_inputs();
  void select_output_dir();
  /// Adds files and folders named when the program started (its command line).
  void open_inputs(const std::vector<std::string>& paths);

  /// Makes the list and its neighbours accept dropped files, or says why not.
  void _setup_drop_zone();
  std::vector<std::string> _parse_drop_paths(const std::string& data);
  void _on_drop_files(const std::string& data);
  std::vector<std::string> _collect_supported_files(const std::string& path);
  void _add_input_paths(const std::vector<std::string>& paths, const std::string& source = "添加");
  void _refresh_input_label();
  /// Whether tkdnd was loaded into the interpreter at start-up.
  bool drops_available();

  std::vector<std::string> input_files;
  std::unordered_set<std::string> input_file_set;
  std::string output_dir;

  const std::string lbl_input = ".top.lbl_input";
  const std::string list_wrap = ".top.list_wrap";
  const std::string lst_inputs = ".top.list_wrap.lst_inputs";
  const std::string drop_hint_var = "::velmora::drop_hint_var";
  const std::string lbl_drop_hint = ".top.lbl_drop_hint";
  const std::string outdir_display = ".top.out_wrap.outdir_display";

 private:
  void log(const std::string& msg) { log_.log(msg); }
  tk::Interp& interp_;
  Dialogs& dialogs_;
  LogPanel& log_;
  Commands& commands_;
  std::function<bool()> busy_;
};

/// Loads tkdnd when it is installed; the input list then accepts dropped files.
void load_drop_extension(tk::Interp& interp);

}  // namespace velmora
