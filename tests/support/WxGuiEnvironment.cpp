// For programs that need nothing but the toolkit: the shared environment with its defaults.
#include "tests/support/GuiTestEnvironment.h"

namespace {
const bool registered = AddGuiTestEnvironment(GuiTestSetup());
}  // namespace
