// Device objects, I/O request packets and their completion, and platform version queries.
#pragma once
#include "platform/kernel/KernelTypes.h"
#include "platform/kernel/Sync.h"

struct IRP;
struct DEVICE_OBJECT;
typedef NTSTATUS (*PDRIVER_DISPATCH)(DEVICE_OBJECT* device, IRP* irp);
typedef NTSTATUS (*PIO_COMPLETION_ROUTINE)(DEVICE_OBJECT* device, IRP* irp, void* context);

#define DO_DIRECT_IO 0x00000010
#define DO_DEVICE_INITIALIZING 0x00000080
#define DO_POWER_PAGABLE 0x00002000

struct DEVICE_OBJECT {
  ULONG Flags;
  CCHAR StackSize;
  void* DeviceExtension;
  PDRIVER_DISPATCH Dispatch;  // handles every IRP sent to this device
  void* Owner;                // the layer object behind the device
};

struct DRIVER_OBJECT {
  void* DriverExtension;
};

#define IRP_MJ_INTERNAL_DEVICE_CONTROL 0x0F

struct IO_STATUS_BLOCK {
  NTSTATUS Status;
  uintptr_t Information;
};

struct IO_STACK_LOCATION {
  UCHAR MajorFunction;
  UCHAR Control;
  struct {
    struct {
      ULONG IoControlCode;
      ULONG InputBufferLength;
      ULONG OutputBufferLength;
    } DeviceIoControl;
    struct {
      void* Argument1;
      void* Argument2;
    } Others;
  } Parameters;
  DEVICE_OBJECT* DeviceObject;
  PIO_COMPLETION_ROUTINE CompletionRoutine;
  void* Context;
};

#define SL_INVOKE_ON_SUCCESS 0x40
#define SL_INVOKE_ON_ERROR 0x80
#define SL_INVOKE_ON_CANCEL 0x20

struct IRP {
  IO_STATUS_BLOCK IoStatus;
  CCHAR StackCount;
  CCHAR CurrentLocation;  // StackCount = no location in use yet; the next one is CurrentLocation - 1
  BOOLEAN Cancel;
  BOOLEAN PendingReturned;
  BOOLEAN FreeOnCompletion;
  BOOLEAN Completed;
  KEVENT* UserEvent;
  IO_STATUS_BLOCK* UserIosb;
  LONG_K Magic;
  IO_STACK_LOCATION Stack[1];  // StackCount entries
};

IRP* IoAllocateIrp(CCHAR stackSize, BOOLEAN chargeQuota);
void IoFreeIrp(IRP* irp);
void IoReuseIrp(IRP* irp, NTSTATUS status);
IO_STACK_LOCATION* IoGetNextIrpStackLocation(IRP* irp);
IO_STACK_LOCATION* IoGetCurrentIrpStackLocation(IRP* irp);
void IoSetCompletionRoutine(IRP* irp, PIO_COMPLETION_ROUTINE routine, void* context, BOOLEAN onSuccess,
                            BOOLEAN onError, BOOLEAN onCancel);
NTSTATUS IoCallDriver(DEVICE_OBJECT* device, IRP* irp);
// Runs the completion routines bottom-up; stops at STATUS_MORE_PROCESSING_REQUIRED.
void IoCompleteRequest(IRP* irp, CCHAR priorityBoost);
IRP* IoBuildDeviceIoControlRequest(ULONG ioControlCode, DEVICE_OBJECT* device, void* inputBuffer,
                                   ULONG inputLength, void* outputBuffer, ULONG outputLength,
                                   BOOLEAN internal, KEVENT* event, IO_STATUS_BLOCK* ioStatus);
BOOLEAN IoIsWdmVersionAvailable(UCHAR major, UCHAR minor);
#define IO_NO_INCREMENT 0

namespace qnk {
// The highest WDM version the simulated system offers (default 1.10).
void SetWdmVersion(UCHAR major, UCHAR minor);
int IrpsOutstanding();
}  // namespace qnk
