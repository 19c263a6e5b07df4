#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora::tk {
class Interp;
}

namespace velmora {

/// One entry of a file-type filter: a name shown to the user and its
/// patterns, e.g. {"字幕文件", {"*.txt", "*.srt", "*.ass"}}.
struct FileType {
  std::string name;
  std::vector<std::string> patterns;
};

struct Rgb {
  int r = 0, g = 0, b = 0;
};

/// The standard dialogs and message boxes. The program uses Tk's; tests hand
/// the App a scripted one. An empty answer means the user cancelled.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual std::optional<std::string> open_file(const std::string& title,
                                               const std::vector<FileType>& types) = 0;
  virtual std::vector<std::string> open_files(const std::string& title,
                                              const std::vector<FileType>& types) = 0;
  virtual std::optional<std::string> choose_folder(const std::string& title) = 0;
  /// Asks before replacing an existing file.
  virtual std::optional<std::string> save_file(const std::string& title,
                                               const std::string& default_extension,
                                               const std::string& initial_file,
                                               const std::vector<FileType>& types) = 0;
  /// `initial` is handed to the dialog as it is; a text the dialog cannot
  /// take is an error (thrown).
  virtual std::optional<Rgb> choose_color(const std::string& title, const std::string& initial) = 0;
  virtual void info(const std::string& title, const std::string& message) = 0;
  virtual void warning(const std::string& title, const std::string& message) = 0;
  virtual void error(const std::string& title, const std::string& message) = 0;
};

/// Tk's own dialogs, parented to the main window.
class TkDialogs : public Dialogs {
 public:
  explicit TkDialogs(tk::Interp& interp) : interp_(interp) {}
  std::optional<std::string> open_file(const std::string& title,
                                       const std::vector<FileType>& types) override;
  std::vector<std::string> open_files(const std::string& title,
                                      const std::vector<FileType>& types) override;
  std::optional<std::string> choose_folder(const std::string& title) override;
  std::optional<std::string> save_file(const std::string& title,
                                       const std::string& default_extension,
                                       const std::string& initial_file,
                                       const std::vector<FileType>& types) override;
  std::optional<Rgb> choose_color(const std::string& title, const std::string& initial) override;
  void info(const std::string& title, const std::string& message) override;
  void warning(const std::string& title, const std::string& message) override;
  void error(const std::string& title, const std::string& message) override;

 private:
  void message_box(const char* icon, const std::string& title, const std::string& message);
  tk::Interp& interp_;
};

}  // namespace velmora
