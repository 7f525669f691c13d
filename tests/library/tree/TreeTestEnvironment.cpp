// The toolkit for the tree tests; toolkit assertions fail the running test.
#include "tests/support/GuiTestEnvironment.h"

namespace {
const bool registered = AddGuiTestEnvironment(StrictToolkitSetup("library_tree_tests"));
}  // namespace
