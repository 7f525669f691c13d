// QNTWDEC (libQNTWDEC.so): turns one camera still-image file into a 24-bit image through the
// codec library and the raw-image engine that its per-sensor INI file names. Both libraries are
// loaded from QNTWDEC's own folder for each call and unloaded before it returns. Calls are not
// reentrant: one call at a time per process.
//
// Frame sizes (info words 1 and 2) must be even and 8 to 16384 on each side; other sizes, a
// missing file or a QNI file shorter than its 16-byte header give 0.
#pragma once
#include <cstdint>

#include "engine/common/IPImageInfo.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/WinTypes.h"

// 1 for an uncompressed QNI file or a file that is not a QNI file (neither needs the codec); for
// a compressed QNI file the codec's check result; 0 when the codec or its functions are missing.
QN_EXPORT int32_t QNCheck_Data(const char* fileName, IPImageInfo* info);
// Sets the processing mode handed to engines that take one; returns the previous mode.
QN_EXPORT int32_t QNTWDEC_SetMode(int32_t mode);
// The engine's 24-bit bottom-up DIB (40-byte header, rows of 3 x width bytes), which the caller
// frees with GlobalFree; null when the engine or its export cannot be had.
QN_EXPORT HGLOBAL QNTWDEC_hDIB(const char* fileName, IPImageInfo* info);
// Fills `rgb` as the engine's IP_pRGB24_Ex does (1), or 0. The engine may enlarge its output
// (resize settings, double height): the buffer must hold the largest, 8 x width x height x 3 bytes.
QN_EXPORT int32_t QNTWDEC_pRGB24(const char* fileName, IPImageInfo* info, uint8_t* rgb);

typedef int32_t (*QNCheck_Data_t)(const char*, IPImageInfo*);
typedef int32_t (*QNTWDEC_SetMode_t)(int32_t);
typedef HGLOBAL (*QNTWDEC_hDIB_t)(const char*, IPImageInfo*);
typedef int32_t (*QNTWDEC_pRGB24_t)(const char*, IPImageInfo*, uint8_t*);
