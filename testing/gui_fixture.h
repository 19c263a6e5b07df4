#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "tk/interp.h"

namespace testing_support {

/// A Tcl interpreter with Tk loaded on the test display.
class TkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  std::unique_ptr<tk::Interp> interp;
};

}  // namespace testing_support
