// Starts the toolkit for a GUI test program. The shared test display sometimes refuses a new client for
// a moment while many test programs start at once; such a start is tried again instead of failing.
#pragma once
#include <functional>

class wxApp;

bool StartToolkit(int& argc, char** argv, const std::function<wxApp*()>& makeApp);
// Ends what StartToolkit started; nothing when it did not start.
void StopToolkit();
