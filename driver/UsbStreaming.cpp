// The streaming core: the channel of 16 bulk IN transfers that carries one camera frame at a
// time, frame assembly into the current read, frame processing, read completion with timing
// information, re-arming, the watchdog, stream stop, channel stop and channel reset.
#include <cstring>

#include "driver/CameraDevice.h"
#include "driver/framedecoder/QnFrameHeader.h"

namespace qn7310c {
namespace {

// Carries frames from the USB pipe to the waiting reads in a loop. SubmitSlots sends one frame's
// transfers, their completions copy the bytes into the current read, and the last one queues two
// work items: one processes the frame and completes its read, the other polls for the next frame
// and submits again. ChannelStart must come before streaming, and StopStreaming before
// ChannelStop. channelActivity counts transfers and re-arms still under way, and the stop and
// reset paths wait for it to reach zero before they go on.
constexpr ULONG kMaxUnitsPerFrame = 2032;  // one slot's share stays within a 65535-byte transfer
// Longest usual delay before a reset request is looked at; StopStreaming sets the timer to fire at
// once instead.
constexpr LONGLONG kWatchdogMs = 250;

// Belongs to FrameWorkRoutine once queued, which frees the work item and then this block.
struct FrameWork {
  PIO_WORKITEM item;
  CaptureStream* stream;
  ReadRequest* read;
};

struct StreamWork {
  PIO_WORKITEM item;
  CaptureStream* stream;
};

// The semaphore serves as a mutex. The wait has no timeout and may sleep, so it is not for
// completion routines or DPCs, and a holder must not lock it again.
void Lock(KSEMAPHORE* s) { KeWaitForSingleObject(s, Executive, KernelMode, 0, nullptr); }
void Unlock(KSEMAPHORE* s) { KeReleaseSemaphore(s, 0, 1, 0); }

// Sleeps between looks, so it needs a caller that may block. It returns only if every increment of
// the counter is matched by a decrement.
void WaitUntilZero(volatile LONG_K* counter) {
  while (InterlockedRead(counter) != 0) qnk::SleepMs(10);
}

NTSTATUS PipeRequest(CameraDevice* d, int pipe, USHORT function) {
  if (!d->interface || pipe < 0 || ULONG(pipe) >= d->interface->NumberOfPipes) return STATUS_INVALID_PARAMETER;
  URB urb;
  std::memset(&urb, 0, sizeof urb);
  urb.UrbHeader.Length = sizeof(_URB_PIPE_REQUEST);
  urb.UrbHeader.Function = function;
  urb.UrbPipeRequest.PipeHandle = d->interface->Pipes[pipe].PipeHandle;
  return SubmitUrbSync(d, &urb);
}

void AbortPipes(CameraDevice* d) {
  PipeRequest(d, d->dataPipe, URB_FUNCTION_ABORT_PIPE);
  if (d->syncPipe >= 0) PipeRequest(d, d->syncPipe, URB_FUNCTION_ABORT_PIPE);
}

// The whole request is rebuilt for each frame, because the USB stack overwrites
// TransferBufferLength with the number of bytes moved. Short transfers count as success, so a slot
// may bring less than its share.
void BuildUrb(CameraDevice* d, URB* urb, int pipe, uint8_t* buffer, ULONG length) {
  std::memset(urb, 0, sizeof(URB));
  auto& t = urb->UrbBulkOrInterruptTransfer;
  t.Hdr.Length = sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER);
  t.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
  t.PipeHandle = d->interface && pipe >= 0 && ULONG(pipe) < d->interface->NumberOfPipes
                     ? d->interface->Pipes[pipe].PipeHandle
                     : nullptr;
  t.TransferFlags = USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK;
  t.TransferBufferLength = length;
  t.TransferBuffer = buffer;
}

NTSTATUS TransferComplete(DEVICE_OBJECT*, IRP* irp, void* context);

// The same IRP is used again for each frame, which is allowed only after its last completion. The
// routine is set for success, error and cancel alike, since each of them has to be uncounted.
void PrepareIrp(IRP* irp, URB* urb, BulkTransfer* slot) {
  IoReuseIrp(irp, STATUS_SUCCESS);
  IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
  next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
  next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
  next->Parameters.Others.Argument1 = urb;
  IoSetCompletionRoutine(irp, TransferComplete, slot, 1, 1, 1);
}

// Accepts a partly built slot and clears what it frees, so a second call does nothing. No transfer
// may be outstanding, as the USB stack would still use the buffer.
void FreeSlot(BulkTransfer& slot) {
  if (slot.syncIrp) IoFreeIrp(slot.syncIrp);
  if (slot.dataIrp) IoFreeIrp(slot.dataIrp);
  if (slot.urbs) ExFreePool(slot.urbs);
  if (slot.buffer) ExFreePool(slot.buffer);
  slot.syncIrp = slot.dataIrp = nullptr;
  slot.urbs = nullptr;
  slot.buffer = nullptr;
  slot.bufferSize = 0;
  slot.length = 0;
  slot.outstanding = 0;
}

// Frames are processed one at a time under frameSemaphore. The framesInFlight count drops last,
// because ChannelStop takes zero to mean that no routine still uses the stream.
void FrameWorkRoutine(DEVICE_OBJECT*, void* context) {
  auto* work = static_cast<FrameWork*>(context);
  CaptureStream* s = work->stream;
  CameraDevice* d = s->device;
  ReadRequest* r = work->read;
  Lock(&s->frameSemaphore);
  KSSTREAM_HEADER* header = r->srb->CommandData.DataBufferArray;
  header->OptionsFlags = 0;
  if (s->firstFrame) {
    // Base for the picture numbers in CompleteRead, so it is set before the first frame is
    // completed. Without a master clock it stays 0.
    s->startTime = 0;
    if (s->masterClock) {
      HW_TIME_CONTEXT t;
      std::memset(&t, 0, sizeof t);
      t.HwDeviceExtension = d;
      t.HwStreamObject = s->object;
      t.Function = TIME_GET_STREAM_TIME;
      StreamClassQueryMasterClockSync(s->masterClock, &t);
      s->startTime = LONGLONG(t.Time);
    }
    s->firstFrame = false;
  }
  ULONG produced = 0;
  NTSTATUS status = d->hooks.ProcessFrame(d->lowerDevice, d, static_cast<uint8_t*>(header->Data), header->FrameExtent,
                                          r->raw, r->filled, r->transfers, &produced);
  // Frees the raw buffer and hands the request back, so neither the read nor its header may be
  // used after this.
  CompleteRead(s, r, status, produced);
  IoFreeWorkItem(work->item);
  ExFreePool(work);
  Unlock(&s->frameSemaphore);
  InterlockedDecrement(&s->framesInFlight);
}

// Waits for the next frame's size and sends the slots for it. If the camera stopped or a stop was
// requested, it sends nothing but still lowers both counters.
void RearmRoutine(DEVICE_OBJECT*, void* context) {
  auto* work = static_cast<StreamWork*>(context);
  CaptureStream* s = work->stream;
  CameraDevice* d = s->device;
  if (d->cameraStreaming && !(s->flags & kStopRequested)) {
    ULONG bytes = PollFrameSize(d);
    if (AcceptFrameSize(d, s, bytes)) {
      if (s->flags & kStopRequested) ReleaseFrameLock(d);  // stopped while polling: no frame will come
      else SubmitSlots(d, s);
    }
  }
  IoFreeWorkItem(work->item);
  ExFreePool(work);
  // StopStreaming waits for this count before it aborts the pipes, so it may drop only after
  // SubmitSlots has returned.
  InterlockedDecrement(&s->rearmsInFlight);
  InterlockedDecrement(&s->channelActivity);  // after SubmitSlots counted what it sent
}

void QueueRearm(CameraDevice* d, CaptureStream* s) {
  auto* work = static_cast<StreamWork*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(StreamWork), 0x6D724151));
  PIO_WORKITEM item = work ? IoAllocateWorkItem(d->classDevice) : nullptr;
  if (!item) {
    if (work) ExFreePool(work);
    DbgPrint("Re-arm work item could not be allocated\n");
    return;  // the read times out and the channel reset starts the next frame
  }
  work->item = item;
  work->stream = s;
  // Counted before queueing, since the routine may run and finish before IoQueueWorkItem returns.
  InterlockedIncrement(&s->rearmsInFlight);
  InterlockedIncrement(&s->channelActivity);
  IoQueueWorkItem(item, RearmRoutine, DelayedWorkQueue, work);
}

// Completes every read the stream holds with `status` and no data.
void CompleteAllReads(CaptureStream* s, NTSTATUS status) {
  // Reads move to a private list under the spin lock and are completed after it is released, as
  // completion calls out to the class driver. The current read goes first, which keeps the order
  // in which reads were taken.
  LIST_ENTRY taken;
  InitializeListHead(&taken);
  KIRQL old;
  KeAcquireSpinLock(&s->readLock, &old);
  if (s->current) {
    InsertTailList(&taken, &s->current->link);
    s->current = nullptr;
  }
  while (!IsListEmpty(&s->readQueue)) InsertTailList(&taken, RemoveHeadList(&s->readQueue));
  KeReleaseSpinLock(&s->readLock, old);
  while (!IsListEmpty(&taken)) CompleteRead(s, CONTAINING_RECORD(RemoveHeadList(&taken), ReadRequest, link), status, 0);
}

// Adds one slot's bytes to the current read and, at the end of a frame, makes the next queued read
// current. The ProcessTransfer hook decides how many bytes count and whether the frame is
// finished.
void Assemble(BulkTransfer* slot) {
  CaptureStream* s = slot->stream;
  CameraDevice* d = slot->device;
  const _URB_BULK_OR_INTERRUPT_TRANSFER& t = slot->urbs[1].UrbBulkOrInterruptTransfer;
  ULONG got = t.TransferBufferLength < slot->length ? t.TransferBufferLength : slot->length;
  bool complete = false;
  ULONG count = d->hooks.ProcessTransfer(d->lowerDevice, d, got, &complete);
  // The hook's answer is capped at what arrived, so the copy below stays inside the slot buffer.
  if (count > got) count = got;
  ReadRequest* done = nullptr;
  ReadRequest* next = nullptr;
  KIRQL old;
  // The cancel handler takes the same lock, so a read cannot be freed while bytes are copied into it.
  KeAcquireSpinLock(&s->readLock, &old);
  ReadRequest* r = s->current;
  if (count == 0) {
    // A count of zero starts the frame over: bytes gathered so far are dropped and the next ones
    // go to the beginning of the buffer.
    if (r) r->filled = r->transfers = 0;
  } else if (r && r->raw && r->filled + count <= r->rawLength) {
    // A piece that would pass rawLength is left out whole: with 1000 bytes of room, a piece of
    // 1024 is not copied and filled stays as it was.
    std::memcpy(r->raw + r->filled, slot->buffer, count);
    r->filled += count;
    ++r->transfers;
  }
  if (complete) {
    done = r;
    s->current = nullptr;
    if (!IsListEmpty(&s->readQueue)) {
      next = CONTAINING_RECORD(RemoveHeadList(&s->readQueue), ReadRequest, link);
      next->filled = next->transfers = 0;
      s->current = next;
    }
  }
  KeReleaseSpinLock(&s->readLock, old);
  if (!complete) return;

  ReleaseFrameLock(d);
  // Counted even if no read was waiting or the frame is discarded below; CompleteRead subtracts
  // this count to find the dropped frames.
  ++s->framesDelivered;
  if (done) {
    // A raw frame has to begin with the letters QN. Otherwise the read is completed as a success
    // with no data.
    if (done->filled < 2 || done->raw[0] != 'Q' || done->raw[1] != 'N') {
      CompleteRead(s, done, STATUS_SUCCESS, 0);
      DbgPrint("Invalid checksum frame is discarded!\n");
    } else if (d->cameraStreaming) {
      // Processing waits on a semaphore, which a completion routine may not do, so it moves to a
      // work item.
      auto* work = static_cast<FrameWork*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(FrameWork), 0x6D724651));
      PIO_WORKITEM item = work ? IoAllocateWorkItem(d->classDevice) : nullptr;
      if (!item) {
        if (work) ExFreePool(work);
        CompleteRead(s, done, STATUS_INSUFFICIENT_RESOURCES, 0);
      } else {
        work->item = item;
        work->stream = s;
        work->read = done;
        InterlockedIncrement(&s->framesInFlight);
        IoQueueWorkItem(item, FrameWorkRoutine, DelayedWorkQueue, work);
      }
    } else {
      CompleteRead(s, done, STATUS_SUCCESS, 0);
    }
  }
  if (next) d->hooks.NewFrame(d->lowerDevice, d);
  // Runs before TransferComplete lowers channelActivity, so the count does not touch zero between
  // this frame and the next one's re-arm.
  QueueRearm(d, s);
}

// A slot has one or two IRPs out, and only the last to return goes on to the status check. After a
// stop request or an earlier error, the bytes are ignored.
void CompleteTransfer(BulkTransfer* slot, IRP* irp) {
  CaptureStream* s = slot->stream;
  CameraDevice* d = slot->device;
  if (!s->streaming) s->transferError = 1;
  LONG_K left = InterlockedDecrement(&slot->outstanding);
  if ((s->flags & kStopRequested) || s->transferError || left > 0) return;
  bool failed = !USBD_SUCCESS(slot->urbs[1].UrbHeader.Status) ||
                (d->syncPipe >= 0 && !USBD_SUCCESS(slot->urbs[0].UrbHeader.Status));
  if (!NT_SUCCESS(irp->IoStatus.Status)) {
    DbgPrint("Bulk transfer failed (%x)\n", unsigned(irp->IoStatus.Status));
    failed = true;
  }
  if (failed) {
    s->transferError = 1;
    ReleaseFrameLock(d);  // this frame never completes; camera commands must not wait for it
  } else {
    Assemble(slot);
  }
}

NTSTATUS TransferComplete(DEVICE_OBJECT*, IRP* irp, void* context) {
  auto* slot = static_cast<BulkTransfer*>(context);
  CaptureStream* s = slot->stream;
  CompleteTransfer(slot, irp);
  // Last: the channel counts as busy until this completion has copied and queued its re-arm.
  InterlockedDecrement(&s->channelActivity);
  // Keeps the IRP with this driver, so PrepareIrp can use it again and FreeSlot can free it.
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// Finishes stop and reset requests once the channel is idle: it cancels the reads, clears the
// request flag and signals whoever waits. If transfers are still out, the flags stay set and the
// next tick looks again.
void WatchdogDpc(KDPC*, void* context, void*, void*) {
  auto* s = static_cast<CaptureStream*>(context);
  LONG_K flags = s->flags;
  if (flags & (kStopRequested | kResetInProgress)) {
    bool idle = !IoIsWdmVersionAvailable(1, 0x10) || InterlockedRead(&s->channelActivity) == 0;
    if (idle) {
      if (s->streaming) CompleteAllReads(s, STATUS_CANCELLED);
      if (flags & kResetInProgress) {
        InterlockedAnd(&s->flags, ~LONG_K(kResetInProgress));
        KeSetEvent(&s->resetDone, 0, 0);
      }
      if (flags & kStopRequested) {
        InterlockedAnd(&s->flags, ~LONG_K(kStopRequested));
        KeSetEvent(&s->stopDone, 0, 0);
      }
    }
  }
  // The timer fires once per setting, so the routine keeps itself going until ChannelStop clears
  // kWatchdogRunning.
  if (s->flags & kWatchdogRunning) KeSetTimer(&s->watchdog, qnk::RelativeMs(kWatchdogMs), &s->watchdogDpc);
}

}  // namespace

// The smaller of what the read's raw buffer and the slots can hold, in units of 512 bytes. The cap
// of 2032 units is 127 for each of 16 slots, or 65024 bytes.
ULONG MaxFrameUnits(const CaptureStream* s) {
  ULONG units = s->rawFrameLength / 512;
  return units < kMaxUnitsPerFrame ? units : kMaxUnitsPerFrame;
}

// Reserves bandwidth, builds all slots and starts the watchdog, but sends no transfer;
// ArmAndSubmit does that. A channel that is already started is refused.
NTSTATUS ChannelStart(CameraDevice* d, CaptureStream* s) {
  Lock(&d->channelSemaphore);
  if (s->channelStarted || s->streaming) {
    Unlock(&d->channelSemaphore);
    return STATUS_UNSUCCESSFUL;
  }
  d->hooks.AllocateBandwidth(d->lowerDevice, d, s->format);
  d->hooks.StartCapture(d->lowerDevice, d);
  CCHAR stack = CCHAR((d->lowerDevice ? d->lowerDevice->StackSize : 1) + 1);
  NTSTATUS status = STATUS_SUCCESS;
  for (int i = 0; i < kSlots && NT_SUCCESS(status); ++i) {
    BulkTransfer& slot = s->slots[i];
    // Cleared before anything is allocated, so FreeSlot finds null for whatever a failed build did
    // not reach in this slot.
    std::memset(&slot, 0, sizeof slot);
    slot.stream = s;
    slot.device = d;
    slot.buffer = static_cast<uint8_t*>(ExAllocatePoolWithTag(NonPagedPool, kSlotBufferBytes, 0x66426E51));
    // Entry 0 is for the sync pipe and entry 1 for the data pipe.
    slot.urbs = static_cast<URB*>(ExAllocatePoolWithTag(NonPagedPool, 2 * sizeof(URB), 0x62556E51));
    if (slot.buffer) slot.bufferSize = kSlotBufferBytes;
    if (slot.buffer && slot.urbs) {
      std::memset(slot.urbs, 0, 2 * sizeof(URB));
      if (d->syncPipe >= 0) slot.syncIrp = IoAllocateIrp(stack, 0);
      slot.dataIrp = IoAllocateIrp(stack, 0);
    }
    if (!slot.buffer || !slot.urbs || !slot.dataIrp || (d->syncPipe >= 0 && !slot.syncIrp))
      status = STATUS_INSUFFICIENT_RESOURCES;
  }
  if (!NT_SUCCESS(status)) {
    // A half-built channel is never started, so nothing else would free what was built.
    for (BulkTransfer& slot : s->slots) FreeSlot(slot);
    d->hooks.FreeBandwidth(d->lowerDevice, d);
    Unlock(&d->channelSemaphore);
    return status;
  }
  KeInitializeTimer(&s->watchdog);
  KeInitializeDpc(&s->watchdogDpc, WatchdogDpc, s);
  // Set before the timer starts, as a tick that found the flag clear would not set the timer
  // again.
  InterlockedOr(&s->flags, kWatchdogRunning);
  s->channelStarted = true;
  KeSetTimer(&s->watchdog, qnk::RelativeMs(kWatchdogMs), &s->watchdogDpc);
  Unlock(&d->channelSemaphore);
  return STATUS_SUCCESS;
}

// The first slots take the remainder: 35 units give three slots of 1536 bytes and thirteen of
// 1024. Below 16 units the last slots get length 0, and SubmitSlots skips them.
void SplitFrame(CaptureStream* s, ULONG units) {
  for (int i = 0; i < kSlots; ++i) s->slots[i].length = (units / kSlots + (ULONG(i) < units % kSlots ? 1 : 0)) * 512;
}

// Rounds down to whole units, so 1000 bytes count as 512. It returns false when there is nothing
// to submit, and the caller must then not call SubmitSlots.
bool AcceptFrameSize(CameraDevice* d, CaptureStream* s, ULONG bytes) {
  ULONG units = bytes / 512;
  if (units > MaxFrameUnits(s)) {
    // More than the slots or the read's raw buffer can take: refuse the frame, as if none came.
    DbgPrint("Frame size of %u units refused\n", unsigned(units));
    ReleaseFrameLock(d);
    units = 0;
  }
  d->frameExpected = LONG_K(units * 512);
  d->frameRemaining = LONG_K(units * 512);
  if (units == 0) return false;
  SplitFrame(s, units);
  return true;
}

// Works in two passes: every request is built before the first is sent, because completions can
// begin while later slots are still being submitted.
void SubmitSlots(CameraDevice* d, CaptureStream* s) {
  for (BulkTransfer& slot : s->slots) {
    if (!slot.dataIrp) continue;
    BuildUrb(d, &slot.urbs[1], d->dataPipe, slot.buffer, slot.length);
    PrepareIrp(slot.dataIrp, &slot.urbs[1], &slot);
    if (slot.syncIrp) {
      BuildUrb(d, &slot.urbs[0], d->syncPipe, slot.buffer, 0);
      PrepareIrp(slot.syncIrp, &slot.urbs[0], &slot);
    }
  }
  for (BulkTransfer& slot : s->slots) {
    if (slot.length == 0 || !slot.dataIrp) continue;
    // Set before the calls below, since a transfer may complete before IoCallDriver returns.
    slot.outstanding = slot.syncIrp ? 2 : 1;
    if (d->deviceState == 0) {
      slot.outstanding = 0;
      s->transferError = 1;
      continue;
    }
    // Every IRP sent comes back through TransferComplete, which uncounts it.
    InterlockedAdd(&s->channelActivity, slot.outstanding);
    if (slot.syncIrp && IoCallDriver(d->lowerDevice, slot.syncIrp) != STATUS_PENDING) s->transferError = 1;
    if (IoCallDriver(d->lowerDevice, slot.dataIrp) != STATUS_PENDING) s->transferError = 1;
  }
}

// Both fields are set before sending: CompleteTransfer treats a completion that finds streaming at
// 0 as an error, and an old transferError would make it ignore the new bytes.
void ArmAndSubmit(CameraDevice* d, CaptureStream* s) {
  s->transferError = 0;
  s->streaming = 1;
  SubmitSlots(d, s);
}

// During a reset the transfers are only aborted; afterwards the pipes are reset and any stall is
// cleared. The sync pipe is left alone if the data pipe failed.
NTSTATUS ResetPipes(CameraDevice* d, bool duringReset) {
  USHORT function = duringReset ? URB_FUNCTION_ABORT_PIPE : URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL;
  NTSTATUS status = PipeRequest(d, d->dataPipe, function);
  if (NT_SUCCESS(status) && d->syncPipe >= 0) status = PipeRequest(d, d->syncPipe, function);
  return status;
}

// Order matters: request the stop, let re-arms finish, abort the pipes, then wait for the watchdog
// and the last completions. Only then is streaming cleared, because the watchdog cancels waiting
// reads only while it is set.
NTSTATUS StopStreaming(CameraDevice* d, CaptureStream* s) {
  Lock(&d->channelSemaphore);
  if (s->streaming) {
    // Cleared before the stop is requested; the other way round, a quick signal from the watchdog
    // could be wiped out and the wait below would not end.
    KeClearEvent(&s->stopDone);
    InterlockedOr(&s->flags, kStopRequested);
    // A re-arm that is polling now must not submit after the pipes are aborted; one queued from
    // here on sees the stop request and submits nothing.
    WaitUntilZero(&s->rearmsInFlight);
    ReleaseFrameLock(d);
    AbortPipes(d);
    if (s->flags & kWatchdogRunning) {
      // The aborted transfers are back by now: let the watchdog look at once, not a period later.
      KeSetTimer(&s->watchdog, qnk::RelativeMs(0), &s->watchdogDpc);
      KeWaitForSingleObject(&s->stopDone, Executive, KernelMode, 0, nullptr);
    }
    // Also where the watchdog takes the channel for idle without looking.
    WaitUntilZero(&s->channelActivity);
    s->transferError = 0;
    s->streaming = 0;
  }
  Unlock(&d->channelSemaphore);
  return STATUS_SUCCESS;
}

// Does nothing while the stream is still marked as streaming, so StopStreaming has to come first.
NTSTATUS ChannelStop(CameraDevice* d, CaptureStream* s) {
  Lock(&d->channelSemaphore);
  NTSTATUS status = STATUS_SUCCESS;
  if (s->channelStarted && !s->streaming) {
    InterlockedAnd(&s->flags, ~LONG_K(kWatchdogRunning));
    KeCancelTimer(&s->watchdog);
    // Waits until a watchdog routine already queued or running has finished.
    KeFlushQueuedDpcs();
    KeCancelTimer(&s->watchdog);  // a routine that was running may have set it again
    WaitUntilZero(&s->channelActivity);
    // Transfers and frame routines must both be done before the hooks shut capture down and the
    // slots are freed.
    WaitUntilZero(&s->framesInFlight);
    d->hooks.StopCapture(d->lowerDevice, d);
    NTSTATUS freed = d->hooks.FreeBandwidth(d->lowerDevice, d);
    for (BulkTransfer& slot : s->slots) FreeSlot(slot);
    s->channelStarted = false;
    if (NT_SUCCESS(freed)) status = freed;
  }
  Unlock(&d->channelSemaphore);
  return status;
}

// The hook runs while the interface information still exists. The pointer is then cleared, which
// makes PipeRequest refuse further requests.
NTSTATUS UninitializeUsb(CameraDevice* d) {
  NTSTATUS status = d->hooks.Uninitialize ? d->hooks.Uninitialize(d->lowerDevice, d) : STATUS_SUCCESS;
  if (d->interface) {
    ExFreePool(d->interface);
    d->interface = nullptr;
  }
  d->configurationHandle = nullptr;
  return status;
}

// Every read ends here, with or without data. The caller must already have taken it off the
// stream's queue, since its raw buffer is freed and its request handed back.
void CompleteRead(CaptureStream* s, ReadRequest* r, NTSTATUS status, ULONG bytes) {
  HW_STREAM_REQUEST_BLOCK* srb = r->srb;
  KSSTREAM_HEADER* header = srb->CommandData.DataBufferArray;
  auto* info = reinterpret_cast<KS_FRAME_INFO*>(header + 1);
  header->DataUsed = bytes;
  srb->Status = status;
  // The client's size field is saved first, as the copy further down overwrites the whole
  // structure behind the header.
  s->frameInfo.ExtendedHeaderSize = info->ExtendedHeaderSize;
  LONGLONG time = 0;
  if (s->masterClock) {
    HW_TIME_CONTEXT t;
    std::memset(&t, 0, sizeof t);
    t.HwDeviceExtension = s->device;
    t.HwStreamObject = s->object;
    t.Function = TIME_GET_STREAM_TIME;
    StreamClassQueryMasterClockSync(s->masterClock, &t);
    time = LONGLONG(t.Time);
  }
  // The open and set-format checks keep the interval in range; the fallback guards the divide.
  LONGLONG interval = s->format && s->format->AvgTimePerFrame > 0 ? s->format->AvgTimePerFrame : 400000;
  header->PresentationTime.Numerator = 1;
  header->PresentationTime.Denominator = 1;
  header->PresentationTime.Time = time;
  header->Duration = interval;
  // With an interval of 400000 and 2000000 units since the start, this is picture 6; if 4 frames
  // were delivered, the drop count is 2. A negative difference counts as 0.
  s->frameInfo.PictureNumber = (time - s->startTime) / interval + 1;
  LONGLONG drop = s->frameInfo.PictureNumber - s->framesDelivered;
  s->frameInfo.DropCount = drop < 0 ? 0 : drop;
  ULONG flags = header->OptionsFlags;
  // Read and cleared in one step, so a single read reports the discontinuity.
  if (InterlockedExchange(&gDiscontinuity, 0)) flags |= KSSTREAM_HEADER_OPTIONSF_DATADISCONTINUITY;
  if (flags == 0) flags |= KSSTREAM_HEADER_OPTIONSF_SPLICEPOINT;
  if (s->masterClock) flags |= KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID;
  else flags &= ~ULONG(KSSTREAM_HEADER_OPTIONSF_TIMEVALID | KSSTREAM_HEADER_OPTIONSF_DURATIONVALID);
  header->OptionsFlags = flags;
  std::memcpy(info, &s->frameInfo, sizeof(KS_FRAME_INFO));
  if (r->raw) ExFreePool(r->raw);
  r->raw = nullptr;
  // Must stay last: the request belongs to the class driver from here on.
  StreamClassStreamNotification(StreamRequestComplete, s->object, srb);
}

namespace {
// Aborts the transfers, waits for the channel to drain, then restarts the camera if it is still
// connected and streaming. channelSemaphore is held throughout, so a stop cannot come in between.
void ChannelResetWork(DEVICE_OBJECT*, void* context) {
  auto* work = static_cast<StreamWork*>(context);
  CaptureStream* s = work->stream;
  CameraDevice* d = s->device;
  Lock(&d->channelSemaphore);
  DbgPrint("ResetChannel\n");
  ULONG port = 0;
  bool connected = true;
  NTSTATUS status = PortRequest(d, IOCTL_INTERNAL_USB_GET_PORT_STATUS, &port);
  if (!NT_SUCCESS(status)) {
    s->transferError = 1;
    ResetPipes(d, true);
  } else if (port & USBD_PORT_CONNECTED) {
    if (!(port & USBD_PORT_ENABLED)) PortRequest(d, IOCTL_INTERNAL_USB_ENABLE_PORT, nullptr);
    // Set before the abort, so the returning transfers are dropped instead of being added to a
    // frame.
    s->transferError = 1;
    ResetPipes(d, true);
  } else {
    connected = false;
  }
  ReleaseFrameLock(d);
  // Without the watchdog (channel already stopped) nobody would signal the event.
  if (s->flags & kWatchdogRunning) KeWaitForSingleObject(&s->resetDone, Executive, KernelMode, 0, nullptr);
  InterlockedAnd(&s->flags, ~LONG_K(kResetInProgress));
  s->transferError = 0;
  if (connected && s->channelStarted && NT_SUCCESS(ResetPipes(d, false)) && s->streaming) {
    d->hooks.StopCapture(d->lowerDevice, d);
    d->hooks.StartCapture(d->lowerDevice, d);
    if (d->cameraStreaming) {
      StartCamera(d, d->width);
      if (AcceptFrameSize(d, s, PollFrameSize(d))) ArmAndSubmit(d, s);
    }
  }
  InterlockedDecrement(&d->pendingReset);
  Unlock(&d->channelSemaphore);
  IoFreeWorkItem(work->item);
  ExFreePool(work);
}
}  // namespace

// On false nothing was queued, so ChannelResetWork will not run to clear kResetInProgress or lower
// pendingReset; neither is touched here.
bool QueueChannelReset(CameraDevice* d, CaptureStream* s) {
  auto* work = static_cast<StreamWork*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(StreamWork), 0x73724351));
  PIO_WORKITEM item = work ? IoAllocateWorkItem(d->classDevice) : nullptr;
  if (!item) {
    if (work) ExFreePool(work);
    return false;
  }
  work->item = item;
  work->stream = s;
  IoQueueWorkItem(item, ChannelResetWork, DelayedWorkQueue, work);
  return true;
}

}  // namespace qn7310c
