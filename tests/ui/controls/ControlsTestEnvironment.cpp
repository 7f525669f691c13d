// The toolkit for the control tests; toolkit assertions fail the running test.
#include "tests/support/GuiTestEnvironment.h"

namespace {
const bool registered = AddGuiTestEnvironment(StrictToolkitSetup("ui_controls_tests"));
}  // namespace
