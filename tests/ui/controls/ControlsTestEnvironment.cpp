// The toolkit for the control tests; toolkit assertions fail the running test.
#include "tests/support/GuiTestEnvironment.h"

namespace {
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "ui_controls_tests";
    setup.logToStderr = true;
    setup.failOnToolkitAssertion = true;
    return setup;
}());
}  // namespace
