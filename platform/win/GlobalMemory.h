// Process-wide global-memory handles: one allocator in libqnplatform.so, so a handle made in one
// library can be locked and freed in another. Same contract as the Windows functions.
#pragma once
#include <cstddef>
#include "platform/win/WinTypes.h"

typedef struct QnGlobalBlock* HGLOBAL;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

QN_EXPORT HGLOBAL GlobalAlloc(UINT flags, size_t bytes);   // null on failure or 0 bytes requested too large
QN_EXPORT void* GlobalLock(HGLOBAL h);                      // null for a null/freed handle; counts locks
QN_EXPORT BOOL GlobalUnlock(HGLOBAL h);                     // TRUE while still locked after the call
QN_EXPORT HGLOBAL GlobalFree(HGLOBAL h);                    // null on success, the handle on failure
QN_EXPORT size_t GlobalSize(HGLOBAL h);                     // 0 for an invalid handle
QN_EXPORT UINT GlobalLockCount(HGLOBAL h);                  // lock count (GlobalFlags' low byte)
