/*
 * Serves kernel-style registry calls by turning absolute machine paths into a root key and subkey
 * for the user-mode registry functions. Both calls expect PASSIVE_LEVEL and translate registry
 * errors into NTSTATUS codes.
 */
#include "platform/kernel/KernelRegistry.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "platform/kernel/Irql.h"
#include "platform/kernel/KernelChecks.h"
#include "platform/registry/Registry.h"

namespace {
// "\Registry\MACHINE\SOFTWARE\X" -> HKLM + "SOFTWARE\X".
bool SplitPath(const char* path, HKEY* root, std::string* sub) {
  static const char kMachine[] = "\\Registry\\MACHINE\\";
  if (!path || !*path) return false;
  // The prefix is compared without regard to case; the minus one leaves out the terminating null.
  if (strncasecmp(path, kMachine, sizeof kMachine - 1) != 0) return false;
  *root = HKEY_LOCAL_MACHINE;
  *sub = path + sizeof kMachine - 1;
  return true;
}
}  // namespace

NTSTATUS RtlQueryRegistryValues(ULONG relativeTo, const char* path, RTL_QUERY_REGISTRY_TABLE* table, void*,
                                void*) {
  QN_KASSERT(KeGetCurrentIrql() == PASSIVE_LEVEL, "RtlQueryRegistryValues above PASSIVE_LEVEL");
  bool optional = (relativeTo & RTL_REGISTRY_OPTIONAL) != 0;
  HKEY root;
  std::string sub;
  HKEY key = nullptr;
  if (!SplitPath(path, &root, &sub) || RegOpenKeyExA(root, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    // With a null key each lookup below counts as not found, so an optional query still applies
    // defaults and still fails on a required value.
    key = nullptr;
    if (!optional) return STATUS_OBJECT_NAME_NOT_FOUND;
  }
  NTSTATUS status = STATUS_SUCCESS;
  for (RTL_QUERY_REGISTRY_TABLE* e = table; e->Name; ++e) {
    // Entries handled before a bad one keep the values already written to their contexts.
    if (!(e->Flags & RTL_QUERY_REGISTRY_DIRECT) || e->QueryRoutine) {
      status = STATUS_INVALID_PARAMETER;
      break;
    }
    DWORD type = 0, value = 0, size = sizeof value;
    // A value of another type or size counts as missing, just like an absent one.
    bool found = key && RegQueryValueExA(key, e->Name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                            ERROR_SUCCESS && type == REG_DWORD && size == sizeof value;
    if (found) {
      std::memcpy(e->EntryContext, &value, sizeof value);
      continue;
    }
    if (e->Flags & RTL_QUERY_REGISTRY_REQUIRED) {
      status = STATUS_OBJECT_NAME_NOT_FOUND;
      break;
    }
    // Without a usable default the context stays as the caller set it and the query still
    // succeeds, so callers should initialise it.
    if (e->DefaultType == REG_DWORD && e->DefaultData) std::memcpy(e->EntryContext, e->DefaultData, sizeof(DWORD));
  }
  if (key) RegCloseKey(key);
  return status;
}

NTSTATUS RtlWriteRegistryValue(ULONG, const char* path, const char* valueName, ULONG valueType,
                               const void* valueData, ULONG valueLength) {
  QN_KASSERT(KeGetCurrentIrql() == PASSIVE_LEVEL, "RtlWriteRegistryValue above PASSIVE_LEVEL");
  HKEY root;
  std::string sub;
  if (!SplitPath(path, &root, &sub)) return STATUS_OBJECT_NAME_NOT_FOUND;
  // A path outside the machine root and a key that cannot be created give the same status; only a
  // failed write of the value gives STATUS_UNSUCCESSFUL.
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return STATUS_OBJECT_NAME_NOT_FOUND;
  LSTATUS r = RegSetValueExA(key, valueName, 0, valueType, static_cast<const BYTE*>(valueData), valueLength);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}
