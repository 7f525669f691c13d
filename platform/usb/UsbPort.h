// One port of the simulated USB bus with the device plugged into it. Its device object is the
// physical device object a driver sends URBs and port requests to. Bulk transfers of a pipe
// complete in submission order, at DISPATCH_LEVEL, on the bus thread; each takes the time its
// bytes need at the port's speed, completions coming up to one bus frame (1 ms) early.
#pragma once
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "platform/usb/UsbFunction.h"
#include "platform/usb/UsbTypes.h"

enum class UsbSpeed { High, Full };

class UsbPort {
 public:
  UsbPort(UsbFunction* function, UsbSpeed speed);
  ~UsbPort();
  UsbPort(const UsbPort&) = delete;
  UsbPort& operator=(const UsbPort&) = delete;

  DEVICE_OBJECT* deviceObject() { return &pdo_; }
  void setMaxPacketSize(USHORT size);  // of every bulk pipe (512 high speed, 64 full speed)

  // Surprise removal: pending transfers fail, new ones are refused, the port reads disconnected.
  void unplug();
  void setEnabled(bool enabled);
  void setPortStatusFails(bool fails);
  bool connected();
  bool enabled();
  int resetCount();
  int transfersPending();
  // Asks the bus to look at NAKed transfers again.
  void kick();

 private:
  struct Pipe {
    UCHAR endpoint;
    USBD_PIPE_TYPE type;
    USHORT maxPacket;
    bool halted;
  };
  struct Transfer {
    IRP* irp;
    _URB_BULK_OR_INTERRUPT_TRANSFER* urb;
    Pipe* pipe;
  };

  static NTSTATUS Dispatch(DEVICE_OBJECT* device, IRP* irp);
  NTSTATUS dispatch(IRP* irp);
  NTSTATUS submitUrb(IRP* irp, URB* urb);
  NTSTATUS completeNow(IRP* irp, NTSTATUS status);
  void failTransfers(Pipe* pipe, NTSTATUS status, USBD_STATUS usbd);  // all pipes when pipe is null
  void run();
  Pipe* findPipe(USBD_PIPE_HANDLE handle);

  UsbFunction* function_;
  UsbSpeed speed_;
  DEVICE_OBJECT pdo_{};
  std::vector<std::unique_ptr<Pipe>> pipes_;
  std::deque<Transfer> queue_;
  bool connected_ = true;
  bool enabled_ = true;
  bool statusFails_ = false;
  bool stop_ = false;
  int resets_ = 0;
  bool finished_ = false;
  int configurations_ = 0;
  void* idle_ = nullptr;
  // The transfer the bus thread has taken from the queue and not yet completed: an abort or an
  // unplug waits for it, as its IRP may be freed once they return.
  Pipe* completing_ = nullptr;
  std::vector<void*> drainWaiters_;
  std::thread::id busThread_;
  std::unique_ptr<qnk::KernelThread> thread_;
};
