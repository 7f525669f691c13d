// The capture stream's requests: open and close, reads, stream states, the serialised control
// requests, the stream property sets, cancel and time-out.
#include <cstring>

#include "driver/CameraDevice.h"

namespace qn7310c {
namespace {

constexpr ULONG kReadTimeoutSeconds = 5;

// The null time-out waits without limit. A semaphore has no owner, so a holder that takes the last
// count and calls this again waits for itself.
void Lock(KSEMAPHORE* s) { KeWaitForSingleObject(s, Executive, KernelMode, 0, nullptr); }
void Unlock(KSEMAPHORE* s) { KeReleaseSemaphore(s, 0, 1, 0); }

CaptureStream* StreamOf(HW_STREAM_REQUEST_BLOCK* srb) {
  return srb->StreamObject ? static_cast<CaptureStream*>(srb->StreamObject->HwStreamExtension) : nullptr;
}

// The status has to be stored before the notification, which hands the request back to the class
// driver; callers must not touch srb afterwards.
void Complete(HW_STREAM_REQUEST_BLOCK* srb, NTSTATUS status) {
  srb->Status = status;
  StreamClassStreamNotification(StreamRequestComplete, srb->StreamObject, srb);
}

bool CameraDataHook(HW_STREAM_REQUEST_BLOCK*, NTSTATUS*) { return false; }

// Only judges a format; HandleControl does the replacing when a set is accepted. Returning true
// with a failure status still counts as handled.
bool CameraControlHook(HW_STREAM_REQUEST_BLOCK* srb, NTSTATUS* status) {
  switch (srb->Command) {
    case SRB_PROPOSE_DATA_FORMAT:
    case SRB_SET_DATA_FORMAT: {
      const KSDATAFORMAT* f = srb->CommandData.OpenFormat;
      bool ok = f && IsOfferedFormat(srb->StreamObject->StreamNumber, f, f->FormatSize);
      *status = ok ? STATUS_SUCCESS : STATUS_NO_MATCH;
      return true;
    }
    case SRB_GET_DATA_FORMAT:
      *status = STATUS_NOT_IMPLEMENTED;
      return true;
    default:
      return false;
  }
}

// The caller owns the copy and frees it with ExFreePool; null means the allocation failed. The
// cast needs a format whose specifier is the video info one.
KS_VIDEOINFOHEADER* CopyFormat(const KSDATAFORMAT* format) {
  auto* v = reinterpret_cast<const KS_DATAFORMAT_VIDEOINFOHEADER*>(format);
  // The format check allows only a 40-byte bitmap header, so the copy is the whole structure.
  size_t bytes = KS_VIDEOINFOHEADER_FIXED + v->VideoInfoHeader.bmiHeader.biSize;
  // The lower bound keeps the fixed-size memcpy below inside the allocation whatever biSize says.
  if (bytes < sizeof(KS_VIDEOINFOHEADER)) bytes = sizeof(KS_VIDEOINFOHEADER);
  auto* copy = static_cast<KS_VIDEOINFOHEADER*>(ExAllocatePoolWithTag(NonPagedPool, bytes, 0x74466E51));
  if (copy) std::memcpy(copy, &v->VideoInfoHeader, sizeof(KS_VIDEOINFOHEADER));
  return copy;
}

// Stopping a stream that is not streaming succeeds at once, so a repeated stop does no work.
// Otherwise the camera is stopped before its transfers.
NTSTATUS ToStop(CameraDevice* d, CaptureStream* s) {
  if (!s->streaming) return STATUS_SUCCESS;
  StopCamera(d);
  return StopStreaming(d, s);
}

NTSTATUS ToRun(CameraDevice* d, CaptureStream* s) {
  if (s->streaming) return STATUS_SUCCESS;
  StartCamera(d, d->width);
  Lock(&d->channelSemaphore);
  NTSTATUS status;
  // The first check ran without the semaphore, so the flag is looked at again now that it is held.
  if (s->streaming) {
    status = STATUS_UNSUCCESSFUL;
  } else {
    status = ResetPipes(d, false);
    // The stream runs even when no frame is announced yet: the read time-out then resets the
    // channel, which restarts only a running stream.
    s->transferError = 0;
    s->streaming = 1;
    if (AcceptFrameSize(d, s, PollFrameSize(d))) ArmAndSubmit(d, s);
  }
  Unlock(&d->channelSemaphore);
  return status;
}

NTSTATUS SetState(CameraDevice* d, CaptureStream* s, KSSTATE state) {
  KSSTATE old = s->state;
  // Stored before the transition runs, so reads that arrive while a stop is under way are already
  // completed empty by ReceiveData instead of being queued.
  s->state = state;
  switch (state) {
    case KSSTATE_STOP:
      return ToStop(d, s);
    case KSSTATE_ACQUIRE:
      return STATUS_SUCCESS;
    case KSSTATE_PAUSE:
      // Counting restarts only on the way up from stop or acquire. Going from run to pause and
      // back keeps the picture number and drop count.
      if (old == KSSTATE_STOP || old == KSSTATE_ACQUIRE) {
        s->framesDelivered = -1;
        s->frameInfo.PictureNumber = 0;
        s->frameInfo.DropCount = 0;
        s->frameInfo.dwFrameFlags = 0;
        s->firstFrame = true;
      }
      return STATUS_SUCCESS;
    case KSSTATE_RUN:
      return ToRun(d, s);
  }
  return STATUS_INVALID_PARAMETER;
}

NTSTATUS StreamProperty(CaptureStream* s, HW_STREAM_REQUEST_BLOCK* srb) {
  STREAM_PROPERTY_DESCRIPTOR* p = srb->CommandData.PropertyInfo;
  if (!p || !p->Property) return STATUS_NOT_IMPLEMENTED;
  if (IsEqualGUID(p->Property->Set, KSPROPSETID_Connection)) {
    if (p->Property->Id != KSPROPERTY_CONNECTION_ALLOCATORFRAMING) return STATUS_NOT_IMPLEMENTED;
    if (!s->format) return STATUS_INVALID_PARAMETER;
    if (!p->PropertyInfo || p->PropertyOutputSize < sizeof(KSALLOCATOR_FRAMING)) return STATUS_BUFFER_TOO_SMALL;
    auto* f = static_cast<KSALLOCATOR_FRAMING*>(p->PropertyInfo);
    f->RequirementsFlags = KSALLOCATOR_REQUIREMENTF_SYSTEM_MEMORY | KSALLOCATOR_REQUIREMENTF_INPLACE_MODIFIER |
                           KSALLOCATOR_REQUIREMENTF_PREFERENCES_ONLY;
    f->PoolType = PagedPool;
    f->Frames = 4;
    // The same value ReceiveData requires as the minimum FrameExtent, so buffers allocated to this
    // size are accepted.
    f->FrameSize = s->format->bmiHeader.biSizeImage;
    f->FileAlignment = 0;
    f->Reserved = 0;
    srb->ActualBytesTransferred = sizeof(KSALLOCATOR_FRAMING);
    return STATUS_SUCCESS;
  }
  if (IsEqualGUID(p->Property->Set, PROPSETID_VIDCAP_DROPPEDFRAMES)) {
    if (p->Property->Id != KSPROPERTY_DROPPEDFRAMES_CURRENT) return STATUS_NOT_IMPLEMENTED;
    if (!p->PropertyInfo || p->PropertyOutputSize < sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S))
      return STATUS_BUFFER_TOO_SMALL;
    auto* f = static_cast<KSPROPERTY_DROPPEDFRAMES_CURRENT_S*>(p->PropertyInfo);
    f->PictureNumber = s->frameInfo.PictureNumber;
    f->DropCount = s->frameInfo.DropCount;
    f->AverageFrameSize = s->format ? s->format->bmiHeader.biSizeImage : 0;
    srb->ActualBytesTransferred = sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S);
    return STATUS_SUCCESS;
  }
  return STATUS_NOT_IMPLEMENTED;
}

// Asks the hook about each command but uses its answer only for the three format commands. Every
// case leaves the switch by break, so the request is completed exactly once, at the end.
void HandleControl(HW_STREAM_REQUEST_BLOCK* srb) {
  CaptureStream* s = StreamOf(srb);
  CameraDevice* d = s->device;
  NTSTATUS hookStatus = STATUS_NOT_IMPLEMENTED;
  bool handled = s->cameraControlHook && s->cameraControlHook(srb, &hookStatus);
  NTSTATUS status = STATUS_NOT_IMPLEMENTED;
  switch (srb->Command) {
    case SRB_GET_STREAM_STATE:
      srb->CommandData.StreamState = s->state;
      srb->ActualBytesTransferred = sizeof(KSSTATE);
      // A live source has no frame to show while paused. This status tells the streaming layer so,
      // and it does not wait for a first picture before running.
      status = s->state == KSSTATE_PAUSE ? STATUS_NO_DATA_DETECTED : STATUS_SUCCESS;
      break;
    case SRB_SET_STREAM_STATE:
      status = SetState(d, s, srb->CommandData.StreamState);
      break;
    case SRB_GET_STREAM_PROPERTY:
      status = StreamProperty(s, srb);
      break;
    case SRB_INDICATE_MASTER_CLOCK:
      s->masterClock = srb->CommandData.MasterClockHandle;
      status = STATUS_SUCCESS;
      break;
    case SRB_PROPOSE_DATA_FORMAT:
    case SRB_GET_DATA_FORMAT:
      status = handled ? hookStatus : STATUS_NOT_IMPLEMENTED;
      break;
    case SRB_SET_DATA_FORMAT:
      status = handled ? hookStatus : STATUS_NOT_IMPLEMENTED;
      if (handled && NT_SUCCESS(hookStatus)) {
        const KSDATAFORMAT* f = srb->CommandData.OpenFormat;
        if (!IsEqualGUID(f->Specifier, KSDATAFORMAT_SPECIFIER_VIDEOINFO)) {
          status = STATUS_INVALID_PARAMETER;
        } else if (KS_VIDEOINFOHEADER* copy = CopyFormat(f)) {
          KS_VIDEOINFOHEADER* old = s->format;
          // The old format is released only once its copy has replaced it; a failed allocation
          // leaves the stream with the format it had.
          s->format = copy;
          if (old) ExFreePool(old);
        } else {
          status = STATUS_INSUFFICIENT_RESOURCES;
        }
      }
      break;
    default:
      break;
  }
  Complete(srb, status);
}

// Runs control requests one at a time without a thread of its own. The caller that finds
// controlBusy clear handles its request and then whatever others have queued meanwhile; those
// callers return at once.
void ReceiveControl(HW_STREAM_REQUEST_BLOCK* srb) {
  auto* d = static_cast<CameraDevice*>(srb->HwDeviceExtension);
  // The request's own extension serves as the queue entry, so queueing allocates nothing and
  // cannot fail. Only link and srb are used for a control request.
  auto* link = static_cast<ReadRequest*>(srb->SRBExtension);
  link->srb = srb;
  KIRQL old;
  KeAcquireSpinLock(&d->controlLock, &old);
  if (d->controlBusy) {
    InsertTailList(&d->controlQueue, &link->link);
    KeReleaseSpinLock(&d->controlLock, old);
    return;
  }
  d->controlBusy = true;
  KeReleaseSpinLock(&d->controlLock, old);
  for (;;) {
    // Called with the spin lock released, because handlers may wait, as ToRun does on the channel
    // semaphore, and waiting is not allowed at the raised interrupt level.
    HandleControl(srb);
    KeAcquireSpinLock(&d->controlLock, &old);
    // The empty test and the clearing of controlBusy share one hold of the lock. Were it dropped
    // between them, a request queued in the gap would find the flag set and nobody left to handle
    // it.
    if (IsListEmpty(&d->controlQueue)) {
      d->controlBusy = false;
      KeReleaseSpinLock(&d->controlLock, old);
      return;
    }
    srb = CONTAINING_RECORD(RemoveHeadList(&d->controlQueue), ReadRequest, link)->srb;
    KeReleaseSpinLock(&d->controlLock, old);
  }
}

void ReceiveData(HW_STREAM_REQUEST_BLOCK* srb) {
  CaptureStream* s = StreamOf(srb);
  NTSTATUS hookStatus;
  if (s->cameraDataHook && s->cameraDataHook(srb, &hookStatus)) return Complete(srb, hookStatus);
  if (srb->Command != SRB_READ_DATA) return Complete(srb, STATUS_NOT_IMPLEMENTED);
  KSSTREAM_HEADER* header = srb->CommandData.DataBufferArray;
  // Set first so that each early completion below reports an empty buffer.
  if (header) header->DataUsed = 0;
  if (s->state == KSSTATE_STOP) return Complete(srb, STATUS_SUCCESS);
  if (!header || !s->format || header->FrameExtent < s->format->bmiHeader.biSizeImage)
    return Complete(srb, STATUS_INSUFFICIENT_RESOURCES);
  auto* r = static_cast<ReadRequest*>(srb->SRBExtension);
  srb->TimeoutCounter = srb->TimeoutOriginal = kReadTimeoutSeconds;
  r->srb = srb;
  // Holds the undecoded frame, apart from the client's buffer. It belongs to the request until the
  // read is completed or cancelled.
  r->raw = static_cast<uint8_t*>(ExAllocatePoolWithTag(NonPagedPool, s->rawFrameLength, 0x77526E51));
  if (!r->raw) return Complete(srb, STATUS_INSUFFICIENT_RESOURCES);
  r->rawLength = s->rawFrameLength;
  r->filled = 0;
  r->transfers = 0;
  // Must come last: once queued, the read can be taken or cancelled by another thread, so all its
  // fields have to be filled in by now.
  ExInterlockedInsertTailList(&s->readQueue, &r->link, &s->readLock);
}

}  // namespace

NTSTATUS OpenStream(CameraDevice* d, HW_STREAM_REQUEST_BLOCK* srb) {
  HW_STREAM_OBJECT* object = srb->StreamObject;
  auto* s = static_cast<CaptureStream*>(object->HwStreamExtension);
  const KSDATAFORMAT* format = srb->CommandData.OpenFormat;
  if (!format || !IsOfferedFormat(object->StreamNumber, format, format->FormatSize)) return STATUS_INVALID_PARAMETER;
  Lock(&d->channelSemaphore);
  NTSTATUS status = STATUS_SUCCESS;
  // One stream may be open at a time. The claim precedes the memset, so a refused second open
  // never wipes a stream that is in use.
  if (d->openCount == 0) {
    d->openCount = 1;
    d->stream = s;
    std::memset(s, 0, sizeof *s);
    s->object = object;
    s->device = d;
    InitializeListHead(&s->readQueue);
    KeInitializeSpinLock(&s->readLock);
    KeInitializeSemaphore(&s->frameSemaphore, 1, 1);
    KeInitializeEvent(&s->resetDone, NotificationEvent, 0);
    KeInitializeEvent(&s->stopDone, NotificationEvent, 0);
  } else {
    status = STATUS_DEVICE_DATA_ERROR;
  }
  Unlock(&d->channelSemaphore);
  if (!NT_SUCCESS(status)) return status;
  // The channel start reads the frame pipe's packet size from the open format's copy.
  s->format = CopyFormat(format);
  if (s->format) status = ChannelStart(d, s);
  else status = STATUS_INSUFFICIENT_RESOURCES;
  if (!NT_SUCCESS(status)) {
    // A failed open leaves no stream behind, so the next open can succeed.
    if (s->format) ExFreePool(s->format);
    s->format = nullptr;
    Lock(&d->channelSemaphore);
    d->openCount = 0;
    d->stream = nullptr;
    Unlock(&d->channelSemaphore);
    return status;
  }
  s->cameraDataHook = CameraDataHook;
  s->cameraControlHook = CameraControlHook;
  s->state = KSSTATE_STOP;
  // Installed only after the channel has started, so a failed open leaves no handlers pointing at
  // a stream that was given up.
  object->ReceiveDataPacket = ReceiveData;
  object->ReceiveControlPacket = ReceiveControl;
  object->HwClockObject.HwClockFunction = nullptr;
  object->HwClockObject.ClockSupportFlags = 0;
  object->Dma = 0;
  object->Pio = 1;
  object->StreamHeaderMediaSpecific = sizeof(KS_FRAME_INFO);
  d->usbError = 0;
  uint8_t hw = GetHardwareConfig(d, true);
  // Bits 5 and 6 give the variant and the low five bits the sensor index: 0x65 yields 3 and 5.
  gChipVariant = (hw >> 5) & 3;
  gSensorIndex = hw & 0x1F;
  BuildKeyName(d);
  ReadDefaults(d);
  ReadSettings(d);
  d->width = s->format->bmiHeader.biWidth;
  // A negative height marks a top-down bitmap. Its magnitude is kept, since ProcessFrame rejects
  // heights of 0 or less: -480 becomes 480.
  d->height = s->format->bmiHeader.biHeight < 0 ? -s->format->bmiHeader.biHeight : s->format->bmiHeader.biHeight;
  d->compression = s->format->bmiHeader.biCompression;
  d->cameraStreamOpen = true;
  return STATUS_SUCCESS;
}

NTSTATUS CloseStream(CameraDevice* d, HW_STREAM_REQUEST_BLOCK* srb) {
  auto* s = static_cast<CaptureStream*>(srb->StreamObject->HwStreamExtension);
  // A stream that is not the open one, including one already closed, has nothing to undo.
  if (d->stream != s) return STATUS_SUCCESS;
  // Closed without a stop first: stop the camera as the stop would, or it goes on streaming with
  // no stream to take its frames, and its frame pipe has nothing else to send until it is
  // started and stopped again. The stop clears the streaming flag first, so a late re-arm polls
  // nothing.
  if (d->cameraStreaming) StopCamera(d);
  if (s->streaming) StopStreaming(d, s);
  if (s->channelStarted) ChannelStop(d, s);
  Lock(&d->channelSemaphore);
  --d->openCount;
  // Reads are moved to this private list under the spin lock and completed after its release. The
  // current read is not in readQueue and has to be added separately.
  LIST_ENTRY taken;
  InitializeListHead(&taken);
  KIRQL old;
  KeAcquireSpinLock(&s->readLock, &old);
  if (s->current) InsertTailList(&taken, &s->current->link);
  s->current = nullptr;
  while (!IsListEmpty(&s->readQueue)) InsertTailList(&taken, RemoveHeadList(&s->readQueue));
  KeReleaseSpinLock(&s->readLock, old);
  while (!IsListEmpty(&taken))
    CompleteRead(s, CONTAINING_RECORD(RemoveHeadList(&taken), ReadRequest, link), STATUS_DEVICE_DATA_ERROR, 0);
  gDiscontinuity = 1;
  Unlock(&d->channelSemaphore);
  while (InterlockedRead(&d->pendingReset) != -1) qnk::SleepMs(10);
  while (InterlockedRead(&s->framesInFlight) != 0 || InterlockedRead(&s->rearmsInFlight) != 0) qnk::SleepMs(10);
  // Only now, after the waits for the reset and the work items, can nothing queued still be using
  // the stream's format.
  if (s->format) ExFreePool(s->format);
  s->format = nullptr;
  d->stream = nullptr;
  d->cameraStreamOpen = false;
  // If the device went away while the stream was open, the USB side is taken down here, with the
  // last close.
  if (d->openCount == 0 && d->deviceState == 0) UninitializeUsb(d);
  // A device still present gets up to five port resets, 100 ms apart, ending at the first success.
  // Failure of all five does not fail the close.
  if (d->deviceState != 0)
    for (int i = 0; i < 5; ++i) {
      if (NT_SUCCESS(PortRequest(d, IOCTL_INTERNAL_USB_RESET_PORT, nullptr))) break;
      qnk::SleepMs(100);
    }
  return STATUS_SUCCESS;
}

void CancelPacket(HW_STREAM_REQUEST_BLOCK* srb) {
  auto* d = static_cast<CameraDevice*>(srb->HwDeviceExtension);
  CaptureStream* s = d ? d->stream : nullptr;
  if (!s || srb->Command != SRB_READ_DATA) return;
  auto* r = static_cast<ReadRequest*>(srb->SRBExtension);
  bool found = false;
  KIRQL old;
  KeAcquireSpinLock(&s->readLock, &old);
  // Whoever detaches the read under readLock owns its completion. Found neither as current nor in
  // the queue, it has already been taken, and completing it here too would finish it twice.
  if (s->current == r) {
    s->current = nullptr;
    found = true;
  } else {
    for (LIST_ENTRY* e = s->readQueue.Flink; e != &s->readQueue; e = e->Flink)
      if (e == &r->link) {
        RemoveEntryList(e);
        found = true;
        break;
      }
  }
  KeReleaseSpinLock(&s->readLock, old);
  if (!found) return;
  // Freed before the completion, because r lives in the request's extension and may not be used
  // after that.
  if (r->raw) ExFreePool(r->raw);
  r->raw = nullptr;
  if (KSSTREAM_HEADER* h = srb->CommandData.DataBufferArray) h->DataUsed = 0;
  Complete(srb, STATUS_CANCELLED);
}

void RequestTimeout(HW_STREAM_REQUEST_BLOCK* srb) {
  auto* d = static_cast<CameraDevice*>(srb->HwDeviceExtension);
  CaptureStream* s = d ? d->stream : nullptr;
  if (d && d->deviceState == 2 && s && s->state == KSSTATE_RUN) {
    // pendingReset rests at -1. The first time-out raises it to 0 and queues the reset; another
    // arriving meanwhile gets 1, steps back to 0 and leaves the running reset alone.
    if (InterlockedIncrement(&d->pendingReset) == 0) {
      // Cleared before the reset is queued, or a waiter could take the signal of an earlier reset
      // for this one.
      KeClearEvent(&s->resetDone);
      InterlockedOr(&s->flags, kResetInProgress);
      if (!QueueChannelReset(d, s)) {
        // No reset will run to undo these, so both are put back here; otherwise CloseStream would
        // wait forever for pendingReset to return to -1.
        InterlockedAnd(&s->flags, ~LONG_K(kResetInProgress));
        InterlockedDecrement(&d->pendingReset);
      }
    } else {
      InterlockedDecrement(&d->pendingReset);
    }
  }
  // The read is not completed here. It gets a fresh five seconds and remains available for a frame
  // after the reset.
  srb->TimeoutCounter = srb->TimeoutOriginal;
}

}  // namespace qn7310c
