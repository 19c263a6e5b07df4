#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app.h"
#include "testing/scripted_dialogs.h"
#include "tk/interp.h"

namespace velmora::testing_support {

/// A Tcl interpreter with Tk loaded on the test display.
class TkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  std::unique_ptr<tk::Interp> interp;
};

/// A whole App on the test display, with scripted dialogs. Tests that need
/// to prepare the interpreter or the working folder first call make_app()
/// themselves; the others get one from SetUp.
class AppTest : public TkTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  virtual bool app_in_setup() const { return true; }
  void make_app();
  /// The whole text of the log panel.
  std::string log_text();
  /// Writes a file under the test's working folder (folders created);
  /// returns its absolute path.
  std::string write(const std::string& relative, const std::string& bytes);
  /// The bytes of a file, with LF for the platform's line ends.
  static std::string read(const std::filesystem::path& path);

  /// Load tkdnd first, as the program does when it is installed.
  bool with_drops = true;
  ScriptedDialogs* dialogs = nullptr;  // owned by the app
  std::unique_ptr<velmora::App> app;
};

/// An AppTest that leaves creating the App to the test.
class LateAppTest : public AppTest {
 protected:
  bool app_in_setup() const override { return false; }
};

}  // namespace velmora::testing_support
