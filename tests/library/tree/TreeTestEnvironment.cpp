// The toolkit for the tree tests; toolkit assertions fail the running test.
#include "tests/support/GuiTestEnvironment.h"

namespace {
const bool registered = AddGuiTestEnvironment([] {
    GuiTestSetup setup;
    setup.programName = "library_tree_tests";
    setup.logToStderr = true;
    setup.failOnToolkitAssertion = true;
    return setup;
}());
}  // namespace
