/*
 * Plays the class-driver side for a stream minidriver: it keeps the entry points the driver
 * registers, builds request blocks, passes them to the driver and tracks their completion. Device,
 * open and close requests go through HwReceivePacket, control requests through the handler in
 * stream_; both kinds wait until the driver's notification reaches complete(), which signals the
 * request's event. Data requests return to the caller without that wait and are waited for,
 * cancelled or timed out separately. The order is register, initialize the device, open the
 * stream, then control and data requests. mutex_ guards the request table, the clock time and the
 * time-out count.
 */
#include "platform/kernel/StreamClass.h"

#include <cstring>

#include "platform/kernel/Irql.h"
#include "platform/kernel/KernelChecks.h"
#include "platform/kernel/Pool.h"
#include "platform/kernel/Scheduler.h"

namespace {
// The master clock handle that the class hands out; its time is the test's.
char gClockHandle;
}

NTSTATUS StreamClassRegisterAdapter(void*, void*, HW_INITIALIZATION_DATA* data) {
  // The receive handler is required because sendDevice calls it without a check; the size must
  // match so that the copied structure has the expected layout.
  if (!data || data->HwInitializationDataSize != sizeof(HW_INITIALIZATION_DATA) || !data->HwReceivePacket)
    return STATUS_INVALID_PARAMETER;
  qnk::StreamClass::get().registerAdapter(*data);
  return STATUS_SUCCESS;
}

void StreamClassDeviceNotification(STREAM_MINIDRIVER_DEVICE_NOTIFICATION_TYPE type, void*,
                                   HW_STREAM_REQUEST_BLOCK* srb) {
  if (type == DeviceRequestComplete) qnk::StreamClass::get().complete(srb);
}

void StreamClassStreamNotification(STREAM_MINIDRIVER_STREAM_NOTIFICATION_TYPE type, HW_STREAM_OBJECT*,
                                   HW_STREAM_REQUEST_BLOCK* srb) {
  if (type == StreamRequestComplete) qnk::StreamClass::get().complete(srb);
}

void StreamClassQueryMasterClockSync(HANDLE_K clock, HW_TIME_CONTEXT* context) {
  // The handle is just the address of gClockHandle, as given out by indicateMasterClock(true).
  QN_KASSERT(clock == &gClockHandle, "master clock queried with a handle the class did not give");
  context->Time = static_cast<ULONGLONG>(qnk::StreamClass::get().masterClockTime());
  context->SystemTime = KeQueryInterruptTime();
}

namespace qnk {

bool StreamRequest::completed() { return KeReadStateEvent(&done) != 0; }

StreamClass& StreamClass::get() {
  static StreamClass* instance = new StreamClass();
  return *instance;
}

void StreamClass::registerAdapter(const HW_INITIALIZATION_DATA& data) {
  init_ = data;
  registered_ = true;
}

std::shared_ptr<StreamRequest> StreamClass::newRequest(SRB_COMMAND command, bool streamRequest) {
  auto r = std::make_shared<StreamRequest>();
  // At least one byte, so that SRBExtension points to real storage even when the driver asks for
  // none.
  r->extension.assign(init_.PerRequestExtensionSize ? init_.PerRequestExtensionSize : 1, 0);
  r->srb.SizeOfThisPacket = sizeof(HW_STREAM_REQUEST_BLOCK);
  r->srb.Command = command;
  r->srb.Status = STATUS_PENDING;
  r->srb.HwDeviceExtension = deviceExtension_;
  r->srb.SRBExtension = r->extension.data();
  r->srb.StreamObject = streamRequest ? &stream_ : nullptr;
  r->isStreamRequest = streamRequest;
  // A notification event stays set once signalled, so completed() and repeated waits all see the
  // completion.
  KeInitializeEvent(&r->done, NotificationEvent, 0);
  // The table keeps a reference, so the address in the driver's hands stays valid even if the
  // caller drops its pointer; it ends when forgetCompletedRequests removes the finished request.
  std::lock_guard<std::mutex> lock(mutex_);
  requests_[&r->srb] = r;
  return r;
}

void StreamClass::complete(HW_STREAM_REQUEST_BLOCK* srb) {
  std::shared_ptr<StreamRequest> r;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = requests_.find(srb);
    if (it == requests_.end()) {
      ReportViolation("completion of a request the stream class did not send");
      return;
    }
    // This copy keeps the request alive past the unlock, when forgetCompletedRequests could
    // already drop it from the table.
    r = it->second;
    // Counted under the lock, so of two completions exactly one sets the event; the other is
    // reported.
    if (++r->completions > 1) {
      ReportViolation("request completed more than once");
      return;
    }
  }
  KeSetEvent(&r->done, 0, 0);
}

NTSTATUS StreamClass::sendDevice(const std::shared_ptr<StreamRequest>& r) {
  init_.HwReceivePacket(&r->srb);
  // Returns at once if the driver completed the request inside the call above, else blocks until
  // another thread does. There is no deadline, so callers may lend the driver buffers from their
  // own stack until this returns.
  KeWaitForSingleObject(&r->done, Executive, KernelMode, 0, nullptr);
  return r->srb.Status;
}

NTSTATUS StreamClass::sendControl(const std::shared_ptr<StreamRequest>& r) {
  if (!streamOpen_ || !stream_.ReceiveControlPacket) return STATUS_INVALID_PARAMETER;
  stream_.ReceiveControlPacket(&r->srb);
  KeWaitForSingleObject(&r->done, Executive, KernelMode, 0, nullptr);
  return r->srb.Status;
}

NTSTATUS StreamClass::initializeDevice(DEVICE_OBJECT* physicalDevice, ULONG accessRanges) {
  if (!registered_) return STATUS_NO_SUCH_DEVICE;
  if (!deviceExtension_) {
    deviceExtension_ = ExAllocatePoolWithTag(NonPagedPool, init_.DeviceExtensionSize, 0x74784544);
    if (!deviceExtension_) return STATUS_INSUFFICIENT_RESOURCES;
    // Needed because ExAllocatePoolWithTag fills the block with 0xCD.
    std::memset(deviceExtension_, 0, init_.DeviceExtensionSize);
  }
  classDevice_.Flags = DO_DEVICE_INITIALIZING;
  classDevice_.StackSize = physicalDevice ? CCHAR(physicalDevice->StackSize + 1) : 2;
  classDevice_.DeviceExtension = deviceExtension_;
  auto r = newRequest(SRB_INITIALIZE_DEVICE, false);
  r->config.SizeOfThisPacket = sizeof(PORT_CONFIGURATION_INFORMATION);
  r->config.HwDeviceExtension = deviceExtension_;
  r->config.ClassDeviceObject = &classDevice_;
  r->config.PhysicalDeviceObject = physicalDevice;
  r->config.RealPhysicalDeviceObject = physicalDevice;
  r->config.NumberOfAccessRanges = accessRanges;
  r->srb.CommandData.ConfigInfo = &r->config;
  NTSTATUS status = sendDevice(r);
  if (!NT_SUCCESS(status)) return status;
  // The driver reports the descriptor size during initialization, so the buffer can only be sized
  // now, before the second request asks the driver to fill it.
  descriptor_.assign(r->config.StreamDescriptorSize, 0);
  auto info = newRequest(SRB_GET_STREAM_INFO, false);
  info->srb.CommandData.StreamBuffer = reinterpret_cast<HW_STREAM_DESCRIPTOR*>(descriptor_.data());
  info->srb.NumberOfBytesToTransfer = r->config.StreamDescriptorSize;
  if (descriptor_.size() < sizeof(HW_STREAM_DESCRIPTOR)) return STATUS_INVALID_PARAMETER;
  return sendDevice(info);
}

const HW_STREAM_DESCRIPTOR* StreamClass::streamDescriptor() const {
  return descriptor_.size() >= sizeof(HW_STREAM_DESCRIPTOR)
             ? reinterpret_cast<const HW_STREAM_DESCRIPTOR*>(descriptor_.data())
             : nullptr;
}

NTSTATUS StreamClass::uninitializeDevice() {
  if (!deviceExtension_) return STATUS_NO_SUCH_DEVICE;
  NTSTATUS status = sendDevice(newRequest(SRB_UNINITIALIZE_DEVICE, false));
  // An open stream still needs the device extension, as stream_ and the later close request point
  // to it, so the free is left to closeStream.
  if (!streamOpen_) {
    ExFreePool(deviceExtension_);
    deviceExtension_ = nullptr;
  } else {
    freeDeviceAtClose_ = true;
  }
  return status;
}

NTSTATUS StreamClass::changePowerState(DEVICE_POWER_STATE state) {
  auto r = newRequest(SRB_CHANGE_POWER_STATE, false);
  r->srb.CommandData.DeviceState = state;
  return sendDevice(r);
}

NTSTATUS StreamClass::surpriseRemoval() { return sendDevice(newRequest(SRB_SURPRISE_REMOVAL, false)); }

NTSTATUS StreamClass::deviceCommand(SRB_COMMAND command) { return sendDevice(newRequest(command, false)); }

NTSTATUS StreamClass::getDeviceProperty(const GUID& set, ULONG id, void* buffer, ULONG size, ULONG* returned) {
  auto r = newRequest(SRB_GET_DEVICE_PROPERTY, false);
  r->property.Set = set;
  r->property.Id = id;
  r->property.Flags = KSPROPERTY_TYPE_GET;
  r->propertyDescriptor = STREAM_PROPERTY_DESCRIPTOR{&r->property, 0, buffer, sizeof(KSPROPERTY), size};
  r->srb.CommandData.PropertyInfo = &r->propertyDescriptor;
  NTSTATUS status = sendDevice(r);
  // Copied out on failure too, so the caller sees whatever count the request holds.
  if (returned) *returned = r->srb.ActualBytesTransferred;
  return status;
}

NTSTATUS StreamClass::setDeviceProperty(const GUID& set, ULONG id, void* buffer, ULONG size) {
  auto r = newRequest(SRB_SET_DEVICE_PROPERTY, false);
  r->property.Set = set;
  r->property.Id = id;
  r->property.Flags = KSPROPERTY_TYPE_SET;
  r->propertyDescriptor = STREAM_PROPERTY_DESCRIPTOR{&r->property, 0, buffer, sizeof(KSPROPERTY), size};
  r->srb.CommandData.PropertyInfo = &r->propertyDescriptor;
  return sendDevice(r);
}

NTSTATUS StreamClass::dataIntersection(ULONG stream, const void* range, void* out, ULONG size, ULONG* returned) {
  auto r = newRequest(SRB_GET_DATA_INTERSECTION, false);
  r->intersect = STREAM_DATA_INTERSECT_INFO{stream, const_cast<KSDATARANGE*>(static_cast<const KSDATARANGE*>(range)),
                                            out, size};
  r->srb.CommandData.IntersectInfo = &r->intersect;
  NTSTATUS status = sendDevice(r);
  if (returned) *returned = r->srb.ActualBytesTransferred;
  return status;
}

NTSTATUS StreamClass::openStream(const KS_DATAFORMAT_VIDEOINFOHEADER& format) {
  // One stream at a time: stream_ and its extension are single members.
  if (streamOpen_) return STATUS_INVALID_PARAMETER;
  streamExtension_ = ExAllocatePoolWithTag(NonPagedPool, init_.PerStreamExtensionSize, 0x74727453);
  if (!streamExtension_) return STATUS_INSUFFICIENT_RESOURCES;
  std::memset(streamExtension_, 0, init_.PerStreamExtensionSize);
  // Clears the handlers of an earlier open, so sendControl and the data calls use only what this
  // open sets.
  std::memset(&stream_, 0, sizeof stream_);
  stream_.SizeOfThisPacket = sizeof(HW_STREAM_OBJECT);
  stream_.StreamNumber = 0;
  stream_.HwStreamExtension = streamExtension_;
  stream_.HwDeviceExtension = deviceExtension_;
  auto r = newRequest(SRB_OPEN_STREAM, false);
  r->srb.StreamObject = &stream_;
  // A private copy keeps the driver from changing the caller's const format; it lasts until
  // sendDevice returns, when the request is complete.
  std::vector<unsigned char> copy(reinterpret_cast<const unsigned char*>(&format),
                                  reinterpret_cast<const unsigned char*>(&format) + sizeof format);
  r->srb.CommandData.OpenFormat = reinterpret_cast<KSDATAFORMAT*>(copy.data());
  NTSTATUS status = sendDevice(r);
  if (!NT_SUCCESS(status)) {
    ExFreePool(streamExtension_);
    streamExtension_ = nullptr;
    return status;
  }
  streamOpen_ = true;
  std::lock_guard<std::mutex> lock(mutex_);
  // Timer and DPC are initialised by the first open and reused by later ones.
  if (!ticking_) {
    KeInitializeTimer(&tickTimer_);
    KeInitializeDpc(&tickDpc_, &StreamClass::TickDpc, this);
    ticking_ = true;
  }
  // First tick after 10000000 units of 100 ns, which is 1 s, then every 1000 ms, so TimeoutCounter
  // counts in seconds.
  KeSetTimerEx(&tickTimer_, LARGE_INTEGER{-10000000}, 1000, &tickDpc_);
  return status;
}

NTSTATUS StreamClass::closeStream() {
  if (!streamOpen_) return STATUS_INVALID_PARAMETER;
  auto r = newRequest(SRB_CLOSE_STREAM, false);
  r->srb.StreamObject = &stream_;
  NTSTATUS status = sendDevice(r);
  // The timer stops first, then the flush lets a queued tick finish, so no tick runs while the
  // extensions are being freed.
  KeCancelTimer(&tickTimer_);
  KeFlushQueuedDpcs();
  streamOpen_ = false;
  ExFreePool(streamExtension_);
  streamExtension_ = nullptr;
  // Finishes an uninitializeDevice that came while the stream was open.
  if (freeDeviceAtClose_) {
    ExFreePool(deviceExtension_);
    deviceExtension_ = nullptr;
    freeDeviceAtClose_ = false;
  }
  return status;
}

NTSTATUS StreamClass::setState(KSSTATE state) {
  auto r = newRequest(SRB_SET_STREAM_STATE, true);
  r->srb.CommandData.StreamState = state;
  return sendControl(r);
}

NTSTATUS StreamClass::getState(KSSTATE* state) {
  auto r = newRequest(SRB_GET_STREAM_STATE, true);
  NTSTATUS status = sendControl(r);
  if (state) *state = r->srb.CommandData.StreamState;
  return status;
}

NTSTATUS StreamClass::formatRequest(SRB_COMMAND command, const KS_DATAFORMAT_VIDEOINFOHEADER* format) {
  auto r = newRequest(command, true);
  // Declared outside the if, so the bytes live until sendControl returns.
  std::vector<unsigned char> copy;
  if (format) {
    copy.assign(reinterpret_cast<const unsigned char*>(format),
                reinterpret_cast<const unsigned char*>(format) + sizeof *format);
    r->srb.CommandData.OpenFormat = reinterpret_cast<KSDATAFORMAT*>(copy.data());
  }
  return sendControl(r);
}

NTSTATUS StreamClass::getStreamProperty(const GUID& set, ULONG id, void* buffer, ULONG size, ULONG* returned) {
  auto r = newRequest(SRB_GET_STREAM_PROPERTY, true);
  r->property.Set = set;
  r->property.Id = id;
  r->property.Flags = KSPROPERTY_TYPE_GET;
  r->propertyDescriptor = STREAM_PROPERTY_DESCRIPTOR{&r->property, 0, buffer, sizeof(KSPROPERTY), size};
  r->srb.CommandData.PropertyInfo = &r->propertyDescriptor;
  NTSTATUS status = sendControl(r);
  if (returned) *returned = r->srb.ActualBytesTransferred;
  return status;
}

NTSTATUS StreamClass::indicateMasterClock(bool present) {
  auto r = newRequest(SRB_INDICATE_MASTER_CLOCK, true);
  r->srb.CommandData.MasterClockHandle = present ? &gClockHandle : nullptr;
  return sendControl(r);
}

NTSTATUS StreamClass::streamControl(SRB_COMMAND command) { return sendControl(newRequest(command, true)); }

void StreamClass::setMasterClockTime(LONGLONG time100ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  clockTime_ = time100ns;
}

LONGLONG StreamClass::masterClockTime() {
  std::lock_guard<std::mutex> lock(mutex_);
  return clockTime_;
}

std::shared_ptr<StreamRequest> StreamClass::submitData(SRB_COMMAND command) {
  auto r = newRequest(command, true);
  // StreamHeaderMediaSpecific is zero unless the driver sets it at open; the extra bytes follow
  // the standard header in one buffer.
  r->header.assign(sizeof(KSSTREAM_HEADER) + stream_.StreamHeaderMediaSpecific, 0);
  r->srb.CommandData.DataBufferArray = r->streamHeader();
  r->srb.NumberOfBuffers = 1;
  if (stream_.ReceiveDataPacket) {
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);  // data requests may arrive at dispatch level
    stream_.ReceiveDataPacket(&r->srb);
    KeLowerIrql(old);
  }
  return r;
}

std::shared_ptr<StreamRequest> StreamClass::submitRead(void* buffer, ULONG frameExtent) {
  auto r = newRequest(SRB_READ_DATA, true);
  r->header.assign(sizeof(KSSTREAM_HEADER) + stream_.StreamHeaderMediaSpecific, 0);
  KSSTREAM_HEADER* h = r->streamHeader();
  h->Size = static_cast<ULONG>(r->header.size());
  // The caller's buffer is not copied and must stay valid until the request completes.
  h->Data = buffer;
  h->FrameExtent = frameExtent;
  r->srb.CommandData.DataBufferArray = h;
  r->srb.NumberOfBuffers = 1;
  r->srb.NumberOfBytesToTransfer = frameExtent;
  if (stream_.ReceiveDataPacket) {
    KIRQL old;
    KeRaiseIrql(DISPATCH_LEVEL, &old);
    stream_.ReceiveDataPacket(&r->srb);
    KeLowerIrql(old);
  }
  return r;
}

bool StreamClass::wait(StreamRequest& request, LONGLONG timeoutMs) {
  LARGE_INTEGER t = RelativeMs(timeoutMs);
  // False on time-out, which neither cancels nor completes the request; the caller may wait again.
  return KeWaitForSingleObject(&request.done, Executive, KernelMode, 0, &t) == STATUS_SUCCESS;
}

void StreamClass::cancel(StreamRequest& request) {
  if (request.completed() || !init_.HwCancelPacket) return;
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  // Set before the call, so a driver that completes without touching the status reports a
  // cancellation.
  request.srb.Status = STATUS_CANCELLED;
  init_.HwCancelPacket(&request.srb);
  KeLowerIrql(old);
}

int StreamClass::pendingRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (auto& kv : requests_)
    if (kv.second->completions == 0) ++n;
  return n;
}

int StreamClass::requestTimeouts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return timeouts_;
}

void StreamClass::forgetCompletedRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Dropping a request also ends double-completion detection for it: a further completion is
  // reported as one never sent. Pending requests stay because the driver may still hold their
  // address.
  for (auto it = requests_.begin(); it != requests_.end();)
    it = it->second->completions > 0 ? requests_.erase(it) : std::next(it);
}

void StreamClass::TickDpc(KDPC*, void* context, void*, void*) { static_cast<StreamClass*>(context)->tick(); }

void StreamClass::tick() {
  std::vector<std::shared_ptr<StreamRequest>> expired;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& kv : requests_) {
      StreamRequest& r = *kv.second;
      // Only unfinished reads with a nonzero counter age; zero means no time-out.
      if (!r.isStreamRequest || r.completions || r.srb.Command != SRB_READ_DATA || r.srb.TimeoutCounter == 0)
        continue;
      // Ticks follow the stream's open, not the request: a counter of 3 set mid-second expires on
      // the third tick, between 2 and 3 s later. Once at zero it is not counted again unless it is
      // reloaded.
      if (--r.srb.TimeoutCounter == 0) {
        expired.push_back(kv.second);
        ++timeouts_;
      }
    }
  }
  // Called without mutex_, because a handler that completes its request comes back through
  // complete(), which locks it. The second check leaves out requests completed since the unlock,
  // though timeouts_ has counted them.
  for (auto& r : expired)
    if (init_.HwRequestTimeoutHandler && !r->completed()) init_.HwRequestTimeoutHandler(&r->srb);
}

}  // namespace qnk
