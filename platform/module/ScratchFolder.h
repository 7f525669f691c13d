// Per-user scratch folder for hand-off files that Windows kept in the shared temporary folder:
// $XDG_RUNTIME_DIR/qn7310/, else /tmp/qn7310-<uid>/, mode 0700, never a link or someone else's.
#pragma once
#include <cstdio>
#include <string>
#include "platform/win/WinTypes.h"

// Folder path with trailing '/', created when missing; empty when it is unsafe or cannot be made.
QN_EXPORT_CXX std::string QnScratchFolder();
// Opens `name` (a plain file name) in the scratch folder without following links; null on failure.
QN_EXPORT_CXX FILE* QnOpenScratchFile(const std::string& name, const char* mode);
