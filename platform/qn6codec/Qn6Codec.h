// The camera maker's codec library, libdec_QN6.so ("dec_QN6.DLL"), rebuilt over the camera's
// frame decoder. Callers load it at run time and find these four functions by name.
//
// A decoder handle is a small positive index into the library's own table (0 = none); a handle
// that is not open is refused by every function. The tables are 64 bytes in zigzag order.
#pragma once
#include <cstdint>

#include "platform/win/WinTypes.h"

// Returns a handle, or 0 when no decoder can be had (sizes outside 1..16384, table full).
QN_EXPORT int32_t Open_QN6_Decode(const uint8_t* lumaTable, const uint8_t* chromaTable, int32_t bayerPhase,
                                  int32_t width, int32_t height);
// Fills the width x height plane from `payloadBytes` of compressed payload. 1 when the handle is
// open and the plane was decoded, else 0.
QN_EXPORT int32_t QN6_Decode(int32_t handle, const uint8_t* payload, int32_t payloadBytes, uint8_t* plane);
// 1 when the payload decodes into a whole, undamaged frame; 0 otherwise. Writes nothing of the caller's.
QN_EXPORT int32_t QN6_CheckData(int32_t handle, const uint8_t* payload, int32_t payloadBytes);
// 1 when the handle was open.
QN_EXPORT int32_t Close_QN6_Decode(int32_t handle);

typedef int32_t (*Open_QN6_Decode_t)(const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t);
typedef int32_t (*QN6_Decode_t)(int32_t, const uint8_t*, int32_t, uint8_t*);
typedef int32_t (*QN6_CheckData_t)(int32_t, const uint8_t*, int32_t);
typedef int32_t (*Close_QN6_Decode_t)(int32_t);
