// Debugger output. Off unless QN_TRACE is "stderr" or a file path (read once).
#pragma once
#include "platform/win/WinTypes.h"

QN_EXPORT void OutputDebugStringA(LPCSTR text);
// printf-style convenience for the system's own fixed formats (never a format from a file).
QN_EXPORT void QnTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
QN_EXPORT BOOL QnTraceEnabled(void);
