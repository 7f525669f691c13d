// Basic kernel types, status codes and list helpers of the user-mode kernel layer.
#pragma once
#include <cstddef>
#include <cstdint>

typedef int32_t NTSTATUS;
typedef uint8_t UCHAR;
typedef int8_t CCHAR;
typedef uint8_t BOOLEAN;
typedef uint16_t USHORT;
typedef uint32_t ULONG;
// Fixed at 32 bits, because a plain long has 64 on 64-bit Linux.
typedef int32_t LONG_K;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef size_t SIZE_T;
typedef UCHAR KIRQL;
typedef void* HANDLE_K;

struct LARGE_INTEGER {
  LONGLONG QuadPart;
};

// Tests the sign bit: STATUS_PENDING (0x00000103) counts as success, while the warning 0x80000022
// and errors from 0xC0000000 up are negative and do not.
#define NT_SUCCESS(s) (((NTSTATUS)(s)) >= 0)

#define STATUS_SUCCESS ((NTSTATUS)0x00000000)
#define STATUS_TIMEOUT ((NTSTATUS)0x00000102)
#define STATUS_PENDING ((NTSTATUS)0x00000103)
#define STATUS_NO_DATA_DETECTED ((NTSTATUS)0x80000022)
#define STATUS_UNSUCCESSFUL ((NTSTATUS)0xC0000001)
#define STATUS_NOT_IMPLEMENTED ((NTSTATUS)0xC0000002)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000D)
#define STATUS_NO_SUCH_DEVICE ((NTSTATUS)0xC000000E)
#define STATUS_MORE_PROCESSING_REQUIRED ((NTSTATUS)0xC0000016)
#define STATUS_BUFFER_TOO_SMALL ((NTSTATUS)0xC0000023)
#define STATUS_OBJECT_NAME_NOT_FOUND ((NTSTATUS)0xC0000034)
#define STATUS_INSUFFICIENT_RESOURCES ((NTSTATUS)0xC000009A)
#define STATUS_DEVICE_DATA_ERROR ((NTSTATUS)0xC000009C)
#define STATUS_DEVICE_NOT_CONNECTED ((NTSTATUS)0xC000009D)
#define STATUS_IO_TIMEOUT ((NTSTATUS)0xC00000B5)
#define STATUS_NOT_SUPPORTED ((NTSTATUS)0xC00000BB)
#define STATUS_CANCELLED ((NTSTATUS)0xC0000120)
#define STATUS_IO_DEVICE_ERROR ((NTSTATUS)0xC0000185)
#define STATUS_NO_MATCH ((NTSTATUS)0xC0000272)

#define PASSIVE_LEVEL 0
#define APC_LEVEL 1
#define DISPATCH_LEVEL 2

// A link embedded in the structure it chains. The list is circular through its head, so neither
// pointer is null once initialised.
struct LIST_ENTRY {
  LIST_ENTRY* Flink;
  LIST_ENTRY* Blink;
};

// Steps back from a member to its structure: a field at offset 16 found at 0x1010 gives 0x1000.
#define CONTAINING_RECORD(address, type, field) \
  ((type*)((char*)(address) - offsetof(type, field)))

inline void InitializeListHead(LIST_ENTRY* head) { head->Flink = head->Blink = head; }
inline bool IsListEmpty(const LIST_ENTRY* head) { return head->Flink == head; }
// The old tail is reached through head->Blink, so that pointer must be replaced last.
inline void InsertTailList(LIST_ENTRY* head, LIST_ENTRY* entry) {
  entry->Flink = head;
  entry->Blink = head->Blink;
  head->Blink->Flink = entry;
  head->Blink = entry;
}
// True when the list is empty afterwards, as both neighbours are then the head. The entry is
// linked to itself, so removing it again changes no other list.
inline bool RemoveEntryList(LIST_ENTRY* entry) {
  LIST_ENTRY* f = entry->Flink;
  LIST_ENTRY* b = entry->Blink;
  b->Flink = f;
  f->Blink = b;
  entry->Flink = entry->Blink = entry;
  return f == b;
}
// On an empty list this returns the head itself, not null; check IsListEmpty first.
inline LIST_ENTRY* RemoveHeadList(LIST_ENTRY* head) {
  LIST_ENTRY* e = head->Flink;
  RemoveEntryList(e);
  return e;
}

inline void RtlZeroMemory(void* p, SIZE_T n) {
  unsigned char* c = static_cast<unsigned char*>(p);
  for (SIZE_T i = 0; i < n; ++i) c[i] = 0;
}
