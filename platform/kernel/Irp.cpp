/*
 * Moves request packets down a chain of devices and back up again. IoAllocateIrp sets
 * CurrentLocation to StackCount, each IoCallDriver lowers it by one and enters that device's
 * dispatch function, and IoCompleteRequest raises it again, running the completion routines it
 * passes. A sender fills the next location before the call, since that is the one the receiving
 * device sees as current. When the walk reaches the top, the originator gets its status block and
 * event.
 */
#include "platform/kernel/Irp.h"

#include <atomic>
#include <cstring>

#include "platform/kernel/KernelChecks.h"
#include "platform/kernel/Pool.h"

namespace {
// Stamped at allocation and cleared in IoFreeIrp, which reports and leaves alone a packet that
// lacks it.
constexpr LONG_K kIrpMagic = 0x49525021;
std::atomic<int> gIrps{0};
std::atomic<int> gWdm{0x0110};
}  // namespace

IRP* IoAllocateIrp(CCHAR stackSize, BOOLEAN) {
  if (stackSize < 1) stackSize = 1;
  // IRP already declares one Stack entry, so the size counts from the offset of Stack: three
  // locations take that offset plus three entries.
  size_t size = offsetof(IRP, Stack) + sizeof(IO_STACK_LOCATION) * size_t(stackSize);
  auto* irp = static_cast<IRP*>(ExAllocatePoolWithTag(NonPagedPool, size, 0x20707249));
  if (!irp) return nullptr;
  std::memset(irp, 0, size);
  irp->StackCount = stackSize;
  irp->CurrentLocation = stackSize;
  irp->Magic = kIrpMagic;
  ++gIrps;
  return irp;
}

void IoFreeIrp(IRP* irp) {
  if (irp->Magic != kIrpMagic) {
    qnk::ReportViolation("IoFreeIrp of something that is not an IRP");
    return;
  }
  irp->Magic = 0;
  --gIrps;
  ExFreePool(irp);
}

// Event, status block pointer and FreeOnCompletion survive the reset; completion routines go with
// the cleared stack and must be set again.
void IoReuseIrp(IRP* irp, NTSTATUS status) {
  CCHAR count = irp->StackCount;
  std::memset(irp->Stack, 0, sizeof(IO_STACK_LOCATION) * size_t(count));
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = 0;
  irp->CurrentLocation = count;
  irp->Cancel = 0;
  irp->PendingReturned = 0;
  irp->Completed = 0;
}

IO_STACK_LOCATION* IoGetNextIrpStackLocation(IRP* irp) {
  QN_KASSERT(irp->CurrentLocation >= 1, "IRP has no stack location left");
  return &irp->Stack[irp->CurrentLocation - 1];
}

// Meaningful once IoCallDriver has been entered; before that the index equals StackCount, one past
// the last entry.
IO_STACK_LOCATION* IoGetCurrentIrpStackLocation(IRP* irp) { return &irp->Stack[irp->CurrentLocation]; }

// The routine is stored in the location of the device below, so set it before IoCallDriver; it
// runs when that device completes the packet.
void IoSetCompletionRoutine(IRP* irp, PIO_COMPLETION_ROUTINE routine, void* context, BOOLEAN onSuccess,
                            BOOLEAN onError, BOOLEAN onCancel) {
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->CompletionRoutine = routine;
  next->Context = context;
  next->Control = (onSuccess ? SL_INVOKE_ON_SUCCESS : 0) | (onError ? SL_INVOKE_ON_ERROR : 0) |
                  (onCancel ? SL_INVOKE_ON_CANCEL : 0);
}

NTSTATUS IoCallDriver(DEVICE_OBJECT* device, IRP* irp) {
  if (irp->CurrentLocation < 1) {
    qnk::ReportViolation("IoCallDriver with no stack location left");
    // The packet is completed here, so the layers above still see the failure. It may be freed by
    // the time this returns.
    irp->IoStatus.Status = STATUS_INVALID_PARAMETER;
    IoCompleteRequest(irp, 0);
    return STATUS_INVALID_PARAMETER;
  }
  // Cleared so that a packet taken back by a completion routine can be sent and completed again.
  irp->Completed = 0;
  --irp->CurrentLocation;
  irp->Stack[irp->CurrentLocation].DeviceObject = device;
  return device->Dispatch(device, irp);
}

void IoCompleteRequest(IRP* irp, CCHAR) {
  if (irp->Completed) qnk::ReportViolation("IRP completed twice");
  irp->Completed = 1;
  while (irp->CurrentLocation < irp->StackCount) {
    IO_STACK_LOCATION* loc = &irp->Stack[irp->CurrentLocation];
    PIO_COMPLETION_ROUTINE routine = loc->CompletionRoutine;
    void* context = loc->Context;
    UCHAR control = loc->Control;
    // The step up comes before the routine runs, so the routine finds its own layer's location
    // current. With two locations, completing at 0 passes Stack[1]'s device; completing at 1
    // passes null, as the originator has no location.
    ++irp->CurrentLocation;
    DEVICE_OBJECT* upper =
        irp->CurrentLocation < irp->StackCount ? irp->Stack[irp->CurrentLocation].DeviceObject : nullptr;
    bool invoke = routine && ((NT_SUCCESS(irp->IoStatus.Status) && (control & SL_INVOKE_ON_SUCCESS)) ||
                              (!NT_SUCCESS(irp->IoStatus.Status) && (control & SL_INVOKE_ON_ERROR)) ||
                              (irp->Cancel && (control & SL_INVOKE_ON_CANCEL)));
    // The routine has taken the packet over and may have freed it, so nothing here touches it
    // again. A later IoCompleteRequest goes on from CurrentLocation.
    if (invoke && routine(upper, irp, context) == STATUS_MORE_PROCESSING_REQUIRED) return;
  }
  if (irp->UserIosb) *irp->UserIosb = irp->IoStatus;
  // The event pointer is read before the packet is freed, and the event is set last, so a woken
  // waiter finds the status already written.
  KEVENT* event = irp->UserEvent;
  bool freeIt = irp->FreeOnCompletion;
  if (freeIt) IoFreeIrp(irp);
  if (event) KeSetEvent(event, 0, 0);
}

// The result is ready for IoCallDriver. Completion frees it, so the caller must not, and both
// event and ioStatus must live until then.
IRP* IoBuildDeviceIoControlRequest(ULONG ioControlCode, DEVICE_OBJECT* device, void* inputBuffer,
                                   ULONG inputLength, void*, ULONG outputLength, BOOLEAN internal,
                                   KEVENT* event, IO_STATUS_BLOCK* ioStatus) {
  IRP* irp = IoAllocateIrp(device->StackSize, 0);
  if (!irp) return nullptr;
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = internal ? IRP_MJ_INTERNAL_DEVICE_CONTROL : 0x0E;
  next->Parameters.DeviceIoControl.IoControlCode = ioControlCode;
  next->Parameters.DeviceIoControl.InputBufferLength = inputLength;
  next->Parameters.DeviceIoControl.OutputBufferLength = outputLength;
  next->Parameters.Others.Argument1 = inputBuffer;
  irp->UserEvent = event;
  irp->UserIosb = ioStatus;
  irp->FreeOnCompletion = 1;
  irp->IoStatus.Status = STATUS_PENDING;
  return irp;
}

BOOLEAN IoIsWdmVersionAvailable(UCHAR major, UCHAR minor) {
  // Major goes in the high byte: 1 and 0x10 give 0x0110, which the default allows, while 1 and
  // 0x20 give 0x0120, which it refuses.
  return ((int(major) << 8) | minor) <= gWdm.load() ? 1 : 0;
}

namespace qnk {
void SetWdmVersion(UCHAR major, UCHAR minor) { gWdm = (int(major) << 8) | minor; }
int IrpsOutstanding() { return gIrps.load(); }
}  // namespace qnk
