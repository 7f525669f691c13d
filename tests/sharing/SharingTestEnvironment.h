// The toolkit, a private configuration and home, the thread registry and the network settings that
// trust the test CA, for the web-source tests.
#pragma once
#include <string>
#include <wx/string.h>

#include "tests/sharing/FlickrSettings.h"

void DrainEvents();
std::string TestFolder();
