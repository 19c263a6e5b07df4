#include "testing/gui_fixture.h"

namespace testing_support {

void TkTest::SetUp() {
  interp = std::make_unique<tk::Interp>();
  interp->init_tk();
}

}  // namespace testing_support
