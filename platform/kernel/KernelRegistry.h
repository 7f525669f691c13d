// Kernel registry queries over the file-backed registry (absolute "\Registry\MACHINE\..." paths).
#pragma once
#include "platform/kernel/KernelTypes.h"

#define RTL_REGISTRY_ABSOLUTE 0
#ifndef REG_DWORD
#define REG_DWORD 4u
#endif
#define RTL_REGISTRY_OPTIONAL 0x80000000u

#define RTL_QUERY_REGISTRY_REQUIRED 0x00000004
#define RTL_QUERY_REGISTRY_DIRECT 0x00000020

typedef NTSTATUS (*PRTL_QUERY_REGISTRY_ROUTINE)(const char* name, ULONG type, void* data, ULONG length,
                                                void* context, void* entryContext);

struct RTL_QUERY_REGISTRY_TABLE {
  PRTL_QUERY_REGISTRY_ROUTINE QueryRoutine;  // only DIRECT entries are served; must be null
  ULONG Flags;
  const char* Name;  // null ends the table
  void* EntryContext;
  ULONG DefaultType;
  void* DefaultData;
  ULONG DefaultLength;
};

// DIRECT entries of REG_DWORD: the value, else its default. A missing key yields the defaults when
// RTL_REGISTRY_OPTIONAL is given; a missing REQUIRED value ends the query with
// STATUS_OBJECT_NAME_NOT_FOUND.
NTSTATUS RtlQueryRegistryValues(ULONG relativeTo, const char* path, RTL_QUERY_REGISTRY_TABLE* table,
                                void* context, void* environment);
// Creates the key when it does not exist.
NTSTATUS RtlWriteRegistryValue(ULONG relativeTo, const char* path, const char* valueName, ULONG valueType,
                               const void* valueData, ULONG valueLength);
