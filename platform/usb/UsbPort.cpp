/*
 * Simulates a USB host port as a device object that takes IRPs and drives one UsbFunction. Port
 * and control requests are answered within the dispatch call, while bulk transfers are queued and
 * carried out by a bus thread that also paces them to the port's speed. The queue, the pipe states
 * and the port flags are guarded by the scheduler's mutex, and IRPs are completed only after it is
 * released, since completion takes it again. Aborting, unplugging and destruction go through
 * failTransfers, which empties the queue and then waits for a completion still running on the bus
 * thread.
 */
#include "platform/usb/UsbPort.h"

#include <algorithm>
#include <cstring>

namespace {
using qnk::Scheduler;
using qnk::Waiter;

// Completion routines run at DISPATCH_LEVEL here, as they may under a real host controller driver,
// so they must not block. The previous level is restored afterwards.
void CompleteAtDispatch(IRP* irp) {
  KIRQL old;
  KeRaiseIrql(DISPATCH_LEVEL, &old);
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  KeLowerIrql(old);
}
}  // namespace

UsbPort::UsbPort(UsbFunction* function, UsbSpeed speed) : function_(function), speed_(speed) {
  pdo_.StackSize = 1;
  pdo_.Dispatch = &UsbPort::Dispatch;
  pdo_.Owner = this;
  // Pipes in descriptor order.
  std::vector<uint8_t> config = function_->configurationDescriptor();
  size_t offset = 0;
  // Each descriptor begins with its length and type. A length below 2 would stall the walk, and
  // one beyond the end would read outside the vector, so either ends the parse and keeps the pipes
  // found so far.
  while (offset + 2 <= config.size() && config[offset] >= 2 && offset + config[offset] <= config.size()) {
    if (config[offset + 1] == USB_ENDPOINT_DESCRIPTOR_TYPE && config[offset] >= 7) {
      auto p = std::make_unique<Pipe>();
      p->endpoint = config[offset + 2];
      // The low two bits of the attributes byte give the transfer type, so 0x02 is bulk. The
      // packet size that follows is little-endian: bytes 0x00, 0x02 make 512.
      p->type = static_cast<USBD_PIPE_TYPE>(config[offset + 3] & 3);
      p->maxPacket = static_cast<USHORT>(config[offset + 4] | (config[offset + 5] << 8));
      p->halted = false;
      pipes_.push_back(std::move(p));
    }
    offset += config[offset];
  }
  // Started last, because run() uses the function, the speed and the pipes set up above.
  thread_ = std::make_unique<qnk::KernelThread>([this] { run(); });
}

UsbPort::~UsbPort() {
  {
    Scheduler& s = Scheduler::get();
    std::lock_guard<std::mutex> lock(s.mutex());
    stop_ = true;
    // An idle bus thread sleeps until woken and would not notice stop_ by itself.
    if (idle_) s.wake(*static_cast<Waiter*>(idle_));
  }
  // A transfer under way needs kernel time to pass: wait through the kernel layer, so that the
  // virtual clock does not take this thread for a running one while the bus thread finishes.
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
      if (finished_) break;
    }
    qnk::SleepMs(1);
  }
  thread_->join();
  // With the bus thread gone, transfers it did not reach are completed here, so their owners are
  // not left waiting.
  failTransfers(nullptr, STATUS_DEVICE_NOT_CONNECTED, USBD_STATUS_DEVICE_GONE);
}

// Changes bulk pipes only. A client sees the new size at its next select-configuration request;
// sizes already handed out stay as they were.
void UsbPort::setMaxPacketSize(USHORT size) {
  std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
  for (auto& p : pipes_)
    if (p->type == UsbdPipeTypeBulk) p->maxPacket = size;
}

NTSTATUS UsbPort::Dispatch(DEVICE_OBJECT* device, IRP* irp) { return static_cast<UsbPort*>(device->Owner)->dispatch(irp); }

NTSTATUS UsbPort::completeNow(IRP* irp, NTSTATUS status) {
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// A handle is the pipe's address, but it is only compared and not dereferenced, so an unknown
// value gives null. Callers hold the scheduler mutex.
UsbPort::Pipe* UsbPort::findPipe(USBD_PIPE_HANDLE handle) {
  for (auto& p : pipes_)
    if (p.get() == handle) return p.get();
  return nullptr;
}

NTSTATUS UsbPort::dispatch(IRP* irp) {
  IO_STACK_LOCATION* loc = IoGetCurrentIrpStackLocation(irp);
  if (loc->MajorFunction != IRP_MJ_INTERNAL_DEVICE_CONTROL) return completeNow(irp, STATUS_NOT_SUPPORTED);
  switch (loc->Parameters.DeviceIoControl.IoControlCode) {
    case IOCTL_INTERNAL_USB_SUBMIT_URB:
      return submitUrb(irp, static_cast<URB*>(loc->Parameters.Others.Argument1));
    case IOCTL_INTERNAL_USB_GET_PORT_STATUS: {
      // The flags are copied under the mutex so that the request can be completed after it is
      // released.
      bool fails, c, e;
      {
        std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
        fails = statusFails_;
        c = connected_;
        e = enabled_;
      }
      if (fails) return completeNow(irp, STATUS_UNSUCCESSFUL);
      // A null result pointer still succeeds. The enabled bit is reported only together with the
      // connected bit, whatever setEnabled has stored.
      if (auto* status = static_cast<ULONG*>(loc->Parameters.Others.Argument1))
        *status = (c ? USBD_PORT_CONNECTED : 0) | (c && e ? USBD_PORT_ENABLED : 0);
      return completeNow(irp, STATUS_SUCCESS);
    }
    case IOCTL_INTERNAL_USB_ENABLE_PORT:
    case IOCTL_INTERNAL_USB_RESET_PORT: {
      bool reset = loc->Parameters.DeviceIoControl.IoControlCode == IOCTL_INTERNAL_USB_RESET_PORT;
      bool c;
      {
        std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
        c = connected_;
        // Both requests enable a connected port, but only a reset is counted. Halted pipes stay
        // halted.
        if (c) {
          enabled_ = true;
          if (reset) ++resets_;
        }
      }
      // Completion takes the scheduler mutex (the caller's event): never complete while holding it.
      return completeNow(irp, c ? STATUS_SUCCESS : STATUS_DEVICE_NOT_CONNECTED);
    }
    default:
      return completeNow(irp, STATUS_NOT_SUPPORTED);
  }
}

NTSTATUS UsbPort::submitUrb(IRP* irp, URB* urb) {
  if (!urb) return completeNow(irp, STATUS_INVALID_PARAMETER);
  bool connected;
  {
    std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
    connected = connected_;
  }
  if (!connected) {
    urb->UrbHeader.Status = USBD_STATUS_DEVICE_GONE;
    return completeNow(irp, STATUS_DEVICE_NOT_CONNECTED);
  }
  // Set to success in advance; the failure paths below overwrite it.
  urb->UrbHeader.Status = USBD_STATUS_SUCCESS;
  switch (urb->UrbHeader.Function) {
    case URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE: {
      auto& r = urb->UrbControlDescriptorRequest;
      std::vector<uint8_t> d = r.DescriptorType == USB_DEVICE_DESCRIPTOR_TYPE ? function_->deviceDescriptor()
                               : r.DescriptorType == USB_CONFIGURATION_DESCRIPTOR_TYPE ? function_->configurationDescriptor()
                                                                                       : std::vector<uint8_t>();
      // An unsupported descriptor type arrives here as an empty vector and is answered like a
      // device stall.
      if (d.empty() || !r.TransferBuffer) {
        urb->UrbHeader.Status = USBD_STATUS_STALL_PID;
        return completeNow(irp, STATUS_UNSUCCESSFUL);
      }
      // Copies at most what fits and reports the copied count: a 9-byte request for a 32-byte
      // configuration returns its first 9 bytes, which is how a client usually learns the total
      // length.
      ULONG n = std::min<ULONG>(r.TransferBufferLength, static_cast<ULONG>(d.size()));
      std::memcpy(r.TransferBuffer, d.data(), n);
      r.TransferBufferLength = n;
      return completeNow(irp, STATUS_SUCCESS);
    }
    case URB_FUNCTION_SELECT_CONFIGURATION: {
      auto& r = urb->UrbSelectConfiguration;
      USBD_INTERFACE_INFORMATION& info = r.Interface;
      // A client may ask for fewer pipes than exist and gets the first ones in descriptor order;
      // asking for more is refused before anything is written.
      if (info.NumberOfPipes > pipes_.size()) {
        urb->UrbHeader.Status = USBD_STATUS_INVALID_PARAMETER;
        return completeNow(irp, STATUS_INVALID_PARAMETER);
      }
      std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
      for (ULONG i = 0; i < info.NumberOfPipes; ++i) {
        Pipe* p = pipes_[i].get();
        info.Pipes[i].PipeHandle = p;
        info.Pipes[i].EndpointAddress = p->endpoint;
        info.Pipes[i].MaximumPacketSize = p->maxPacket;
        info.Pipes[i].PipeType = p->type;
        // Selecting a configuration also clears the halt of each pipe handed out.
        p->halted = false;
      }
      info.InterfaceHandle = this;
      r.ConfigurationHandle = &configurations_;
      ++configurations_;
      irp->IoStatus.Status = STATUS_SUCCESS;
    }
      // Stands outside the block above so that the mutex is already released.
      IoCompleteRequest(irp, IO_NO_INCREMENT);
      return STATUS_SUCCESS;
    case URB_FUNCTION_ABORT_PIPE:
    case URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL: {
      Pipe* p;
      {
        std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
        p = findPipe(urb->UrbPipeRequest.PipeHandle);
        // Only the reset clears a halt; an abort leaves the pipe halted.
        if (p && urb->UrbHeader.Function == URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL) p->halted = false;
      }
      if (!p) {
        urb->UrbHeader.Status = USBD_STATUS_INVALID_PIPE_HANDLE;
        return completeNow(irp, STATUS_INVALID_PARAMETER);
      }
      if (urb->UrbHeader.Function == URB_FUNCTION_ABORT_PIPE) {
        // The device hears of the abort only after the queued transfers are completed and any
        // completion under way on this pipe has ended.
        failTransfers(p, STATUS_CANCELLED, USBD_STATUS_CANCELED);
        function_->pipeAborted(p->endpoint);
      } else {
        function_->pipeReset(p->endpoint);
      }
      return completeNow(irp, STATUS_SUCCESS);
    }
    case URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER: {
      Scheduler& s = Scheduler::get();
      std::lock_guard<std::mutex> lock(s.mutex());
      Pipe* p = findPipe(urb->UrbBulkOrInterruptTransfer.PipeHandle);
      if (!p) {
        urb->UrbHeader.Status = USBD_STATUS_INVALID_PIPE_HANDLE;
        irp->IoStatus.Status = STATUS_INVALID_PARAMETER;
      } else {
        queue_.push_back(Transfer{irp, &urb->UrbBulkOrInterruptTransfer, p});
        if (idle_) s.wake(*static_cast<Waiter*>(idle_));
        // Once queued, the IRP belongs to the bus thread, which may complete it as soon as the
        // mutex is released, so it is not touched again here.
        return STATUS_PENDING;
      }
    }
      IoCompleteRequest(irp, IO_NO_INCREMENT);
      return STATUS_INVALID_PARAMETER;
    default:
      urb->UrbHeader.Status = USBD_STATUS_INVALID_PARAMETER;
      return completeNow(irp, STATUS_NOT_SUPPORTED);
  }
}

// Fails the queued transfers of one pipe, or of the whole port when `pipe` is null. They are moved
// out under the mutex and completed without it, so a completion routine can submit new transfers.
void UsbPort::failTransfers(Pipe* pipe, NTSTATUS status, USBD_STATUS usbd) {
  std::vector<Transfer> failed;
  {
    std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
    for (auto it = queue_.begin(); it != queue_.end();) {
      if (!pipe || it->pipe == pipe) {
        failed.push_back(*it);
        it = queue_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& t : failed) {
    // The results must be in place before completion, because the owner may reuse or free the IRP
    // and URB from then on.
    t.urb->Hdr.Status = usbd;
    t.urb->TransferBufferLength = 0;
    t.irp->IoStatus.Status = status;
    t.irp->IoStatus.Information = 0;
    t.irp->Cancel = status == STATUS_CANCELLED;
    CompleteAtDispatch(t.irp);
  }
  // A completion routine that aborts runs inside the completion it would wait for.
  if (std::this_thread::get_id() == busThread_) return;
  Scheduler& s = Scheduler::get();
  std::unique_lock<std::mutex> lock(s.mutex());
  // Checked again after each wake-up, since the bus thread may have started on another transfer of
  // the same pipe. The waiter lives on this stack; doneCompleting wakes it and empties the list
  // under the same mutex.
  while (completing_ && (!pipe || completing_ == pipe)) {
    Waiter w;
    drainWaiters_.push_back(&w);
    s.block(lock, w);
  }
}

void UsbPort::unplug() {
  {
    std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
    // Cleared before the queue is failed, so that submitUrb refuses requests arriving from now on.
    connected_ = false;
    enabled_ = false;
  }
  failTransfers(nullptr, STATUS_DEVICE_NOT_CONNECTED, USBD_STATUS_DEVICE_GONE);
}

void UsbPort::setEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
  enabled_ = enabled;
}

void UsbPort::setPortStatusFails(bool fails) {
  std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
  statusFails_ = fails;
}

bool UsbPort::connected() {
  std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
  return connected_;
}

bool UsbPort::enabled() {
  std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
  return enabled_;
}

int UsbPort::resetCount() {
  std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
  return resets_;
}

// Counts a transfer the device is working on, but not one whose completion is under way, as that
// has already left the queue.
int UsbPort::transfersPending() {
  std::lock_guard<std::mutex> lock(Scheduler::get().mutex());
  return static_cast<int>(queue_.size());
}

// Makes an idle bus thread offer the queued transfers to the device again; a device that answered
// Nak needs this once it has data.
void UsbPort::kick() {
  Scheduler& s = Scheduler::get();
  std::lock_guard<std::mutex> lock(s.mutex());
  if (idle_) s.wake(*static_cast<Waiter*>(idle_));
}

void UsbPort::run() {
  Scheduler& s = Scheduler::get();
  // 100 ns per byte scaled by 1/4: high speed about 40 MB/s, full speed about 1 MB/s.
  const int64_t quarterTicksPerByte = speed_ == UsbSpeed::High ? 1 : 40;
  // A host controller signals completions once per bus frame (1 ms), not per transfer. The wire
  // keeps its own clock: each transfer ends its bytes' time after the one before it, or after now
  // when the wire was idle. The bus thread waits only once the wire runs a frame or more ahead of
  // the clock, so short transfers complete up to 1 ms early while the bytes per second stay those
  // of the speed, and a frame of small transfers costs one wait instead of one per transfer.
  constexpr int64_t kBusFrame = 10000;
  int64_t wireEnd = 0;
  std::vector<Pipe*> seen;
  std::unique_lock<std::mutex> lock(s.mutex());
  busThread_ = std::this_thread::get_id();
  auto doneCompleting = [&] {  // mutex held
    completing_ = nullptr;
    for (void* w : drainWaiters_) s.wake(*static_cast<Waiter*>(w));
    drainWaiters_.clear();
  };
  while (!stop_) {
    // The first transfer of each pipe is the only one that may move; later ones wait their turn.
    bool progress = false;
    seen.clear();
    for (size_t i = 0; i < queue_.size() && !stop_; ++i) {
      // A copy, because the queue may change while the mutex is released below.
      Transfer t = queue_[i];
      if (std::find(seen.begin(), seen.end(), t.pipe) != seen.end()) continue;
      seen.push_back(t.pipe);
      // The top bit of an endpoint address is its direction: 0x81 sends to the host, 0x02 receives
      // from it.
      bool in = (t.pipe->endpoint & 0x80) != 0;
      UsbResult result;
      size_t moved = 0;
      if (t.pipe->halted) {
        result = UsbResult::Stall;
      } else {
        // Set before the mutex is released, so that an abort of this pipe from another thread
        // waits until doneCompleting.
        completing_ = t.pipe;  // the device works in the transfer's buffer
        lock.unlock();
        auto* buffer = static_cast<uint8_t*>(t.urb->TransferBuffer);
        if (in) {
          result = function_->bulkIn(t.pipe->endpoint, buffer, t.urb->TransferBufferLength, &moved);
        } else {
          result = function_->bulkOut(t.pipe->endpoint, buffer, t.urb->TransferBufferLength);
          // bulkOut reports no count, since Ok means that it took all the bytes.
          moved = t.urb->TransferBufferLength;
        }
        lock.lock();
      }
      // The transfer keeps its place in the queue, and the loop goes on to the other pipes.
      if (result == UsbResult::Nak) {
        doneCompleting();
        continue;
      }
      // Found by IRP and not by index, because aborts may have shifted the queue meanwhile.
      auto it = std::find_if(queue_.begin(), queue_.end(), [&](const Transfer& q) { return q.irp == t.irp; });
      if (it == queue_.end()) {
        // Aborted while the device worked on it; the abort completed it.
        doneCompleting();
        progress = true;
        break;
      }
      queue_.erase(it);
      completing_ = t.pipe;
      if (result == UsbResult::Stall) {
        // Later transfers on this pipe now stall without reaching the device, until a pipe reset
        // or a new configuration clears the halt.
        t.pipe->halted = true;
        t.urb->Hdr.Status = USBD_STATUS_STALL_PID;
        t.urb->TransferBufferLength = 0;
        t.irp->IoStatus.Status = STATUS_UNSUCCESSFUL;
      } else {
        t.urb->Hdr.Status = USBD_STATUS_SUCCESS;
        t.urb->TransferBufferLength = static_cast<ULONG>(moved);
        t.irp->IoStatus.Status = STATUS_SUCCESS;
        t.irp->IoStatus.Information = moved;
      }
      int64_t lead = 0;
      if (moved) {
        const int64_t now = s.now();
        // 4096 bytes at high speed take 4096 / 4 + 1 = 1025 ticks. Starting from an idle wire,
        // nine such transfers at one instant reach 9225 and need no wait; the tenth reaches 10250,
        // passes the frame and waits. The added tick lets transfers under 4 bytes advance the wire
        // too.
        wireEnd = std::max(wireEnd, now) + static_cast<int64_t>(moved) * quarterTicksPerByte / 4 + 1;
        if (wireEnd - now >= kBusFrame) lead = wireEnd - now;
      }
      lock.unlock();
      if (lead) {
        // A negative value is a delay relative to now, a positive one would be an absolute time.
        LARGE_INTEGER busy{-lead};
        KeDelayExecutionThread(KernelMode, 0, &busy);
      }
      // completing_ is still set here, so an abort from another thread returns only after the
      // completion routine has finished.
      CompleteAtDispatch(t.irp);
      lock.lock();
      doneCompleting();
      progress = true;
      // The queue has changed, so the scan starts again from its head.
      break;
    }
    // Sleeps only after a full pass in which nothing moved, because a completion may have queued
    // new work.
    if (progress || stop_) continue;
    Waiter w;
    w.serviceIdle = true;
    // idle_ points to a local waiter, so it is set only around the block and cleared under the
    // mutex before the waiter goes away.
    idle_ = &w;
    s.block(lock, w);
    idle_ = nullptr;
  }
  // Set with the mutex still held; the destructor polls it before joining.
  finished_ = true;
}
