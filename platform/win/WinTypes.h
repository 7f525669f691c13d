// Fixed-width Windows data types as the camera libraries use them (LP64-safe).
#pragma once
#include <cstdint>

typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#if defined(__GNUC__)
#define QN_EXPORT extern "C" __attribute__((visibility("default")))
// C++ helpers of libqnplatform.so that other libraries call (the library hides everything else).
#define QN_EXPORT_CXX __attribute__((visibility("default")))
#else
#define QN_EXPORT extern "C"
#define QN_EXPORT_CXX
#endif
