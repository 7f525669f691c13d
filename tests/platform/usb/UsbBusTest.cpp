// The simulated USB bus as a driver sees it: descriptors, bulk pipes, aborts, stalls, the port
// and surprise removal, all through IRPs on the port's device object.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/Kernel.h"
#include "platform/usb/UsbPort.h"

namespace {

// Drives a simulated USB port with I/O request packets and checks what comes back: statuses, byte
// counts, completion order and the virtual time spent. The fixture owns a scripted device and a
// port built on it; requests go to the port's device object, and the port calls the device back
// for descriptors, bulk data and pipe events. Control requests are sent and waited for in one
// step, while bulk transfers keep their own packet and signal an event from a completion routine.
// The device's atomic switches steer the outcome, so a test sets them before the transfers that
// should meet them. Two parser tests need no bus and work on byte arrays.
constexpr uint8_t kIn = 0x81, kIn2 = 0x83, kOut = 0x02;

// A device with two bulk IN endpoints and one bulk OUT. An IN transfer gets `chunk` bytes, each
// the number of that transfer on its endpoint; with no data armed it NAKs.
class TestFunction : public UsbFunction {
 public:
  std::atomic<bool> stallIn{false};
  std::atomic<bool> hasData{true};
  std::atomic<size_t> chunk{4096};
  std::atomic<int> aborted{0}, reset{0};
  std::atomic<uint8_t> lastAborted{0}, lastReset{0};
  std::atomic<int> served{0};

  std::vector<uint8_t> deviceDescriptor() override {
    USB_DEVICE_DESCRIPTOR d{};
    d.bLength = sizeof d;
    d.bDescriptorType = USB_DEVICE_DESCRIPTOR_TYPE;
    d.bcdUSB = 0x0200;
    d.idVendor = 0x1234;
    d.idProduct = 0x5678;
    d.bNumConfigurations = 1;
    auto* p = reinterpret_cast<uint8_t*>(&d);
    return std::vector<uint8_t>(p, p + sizeof d);
  }
  std::vector<uint8_t> configurationDescriptor() override {
    std::vector<uint8_t> c = {9, 2, 0, 0, 1, 1, 0, 0x80, 50,  // configuration
                              9, 4, 0, 0, 3, 0xFF, 0, 0, 0,   // interface 0, three endpoints
                              7, 5, kIn, 2, 0x00, 0x02, 0,    // bulk IN, 512
                              7, 5, kIn2, 2, 0x00, 0x02, 0,   // bulk IN, 512
                              7, 5, kOut, 2, 0x00, 0x02, 0};  // bulk OUT, 512
    // The total is 9 + 9 + 3 * 7 = 39 bytes. Only the low byte of wTotalLength is set, so the high
    // byte in c[3] stays 0 and the descriptor must stay below 256 bytes.
    c[2] = uint8_t(c.size());
    return c;
  }
  UsbResult bulkOut(uint8_t, const uint8_t* data, size_t length) override {
    // received() copies under the same lock, so a test never reads the vector while an append is
    // reallocating it.
    std::lock_guard<std::mutex> lock(mutex_);
    received_.insert(received_.end(), data, data + length);
    return UsbResult::Ok;
  }
  UsbResult bulkIn(uint8_t endpoint, uint8_t* data, size_t maxLength, size_t* transferred) override {
    // The stall is tested first, so it wins when stallIn is set and hasData is false. Neither
    // early return touches served or the buffer.
    if (stallIn) return UsbResult::Stall;
    if (!hasData) return UsbResult::Nak;
    // The smaller of request and chunk decides: 512 bytes asked with the default chunk gives 512,
    // while 4096 asked with chunk 1000 gives a short transfer of 1000.
    size_t n = std::min<size_t>(maxLength, chunk);
    // One counter covers both IN endpoints and grows only when data is delivered. The fill byte is
    // therefore the number of the successful IN transfer on this device, from 0, wrapping after
    // 255.
    std::memset(data, served++ & 0xFF, n);
    *transferred = n;
    (void)endpoint;
    return UsbResult::Ok;
  }
  void pipeAborted(uint8_t endpoint) override {
    // The endpoint is stored before the count goes up, so a thread that sees the new count also
    // sees the endpoint belonging to it. pipeReset() keeps the same order.
    lastAborted = endpoint;
    ++aborted;
  }
  void pipeReset(uint8_t endpoint) override {
    lastReset = endpoint;
    ++reset;
  }
  std::vector<uint8_t> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  std::mutex mutex_;
  std::vector<uint8_t> received_;
};

// One bulk transfer the way a streaming driver keeps it: its own IRP and URB, completion routine
// that keeps the IRP (more processing required) and records the order of completions.
struct Transfer {
  IRP* irp = nullptr;
  URB urb{};
  std::vector<uint8_t> buffer;
  KEVENT done{};
  KIRQL irql = PASSIVE_LEVEL;
  // Position among the completions sharing the same counter; -1 until the completion routine has
  // run.
  int order = -1;
  std::atomic<int>* counter = nullptr;

  Transfer(USBD_PIPE_HANDLE pipe, size_t length, bool in, std::atomic<int>* completions, uint8_t fill = 0xEE)
      : counter(completions) {
    // One stack location is enough because the packet goes straight to the port's device object,
    // with no driver in between.
    irp = IoAllocateIrp(1, 0);
    buffer.assign(length, fill);
    // A notification event stays signalled once set, so completed() and wait() can be called
    // repeatedly and in either order.
    KeInitializeEvent(&done, NotificationEvent, 0);
    auto& t = urb.UrbBulkOrInterruptTransfer;
    t.Hdr.Length = sizeof t;
    t.Hdr.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    t.PipeHandle = pipe;
    t.TransferFlags = in ? USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK : 0;
    // Holds the capacity going in. Once the transfer is complete the tests read the number of
    // bytes moved from the same field, so length() means the request size before completion and
    // the result after it.
    t.TransferBufferLength = ULONG(length);
    t.TransferBuffer = buffer.data();
    // The next location is filled, not the current one, because IoCallDriver advances to it before
    // the target sees the packet.
    IO_STACK_LOCATION* next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_INTERNAL_USB_SUBMIT_URB;
    next->Parameters.Others.Argument1 = &urb;
    // The three flags ask for the routine on success, on error and on cancel. Without the last
    // two, an aborted or failed transfer would never set the event and wait() would hang.
    IoSetCompletionRoutine(irp, &Transfer::Completed, this, 1, 1, 1);
  }
  // Frees the packet without cancelling it, so a transfer must have completed before it is
  // destroyed.
  ~Transfer() { IoFreeIrp(irp); }
  // The packet and the URB hold the addresses of urb, buffer's data and this object, and the
  // destructor frees the packet. A copy would point into the original and free the packet twice.
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  static NTSTATUS Completed(DEVICE_OBJECT*, IRP*, void* context) {
    auto* t = static_cast<Transfer*>(context);
    t->irql = KeGetCurrentIrql();
    // Takes the next number from the counter shared by the fixture's transfers, so comparing two
    // orders tells which completed first. It happens before the event is set, so a waiter finds
    // irql and order already written.
    t->order = (*t->counter)++;
    KeSetEvent(&t->done, 0, 0);
    // Stops the I/O manager from processing the packet further. It stays with this object, which
    // lets status() read it later and the destructor free it.
    return STATUS_MORE_PROCESSING_REQUIRED;
  }
  bool completed() { return KeReadStateEvent(&done) != 0; }
  void wait() { KeWaitForSingleObject(&done, Executive, KernelMode, 0, nullptr); }
  NTSTATUS status() const { return irp->IoStatus.Status; }
  USBD_STATUS usbd() const { return urb.UrbHeader.Status; }
  ULONG length() const { return urb.UrbBulkOrInterruptTransfer.TransferBufferLength; }
};

// Fixture that joins the scripted device, the port and the transfers in flight. Tests use call()
// and its wrappers for requests that finish before returning, and start() for bulk transfers that
// may stay pending. The teardown checks that no packet leaked and that the kernel layer counted no
// violation.
class UsbBus : public ::testing::Test {
 protected:
  // The virtual clock counts a plain thread from its first wait: wait before the bus thread runs.
  struct Counted {
    Counted() { qnk::SleepMs(1); }
  };

  explicit UsbBus(UsbSpeed speed = UsbSpeed::High) : port_(std::make_unique<UsbPort>(&device_, speed)) {}

  void SetUp() override {
    qnk::ClearViolations();
    irpsBefore_ = qnk::IrpsOutstanding();
  }
  void TearDown() override {
    // The transfers go first, as their destructors free their packets, then the port. Only after
    // that can the outstanding count be back at the value SetUp() took.
    transfers_.clear();
    port_.reset();
    EXPECT_EQ(qnk::IrpsOutstanding(), irpsBefore_);
    EXPECT_EQ(qnk::ViolationCount(), 0);
  }

  DEVICE_OBJECT* pdo() { return port_->deviceObject(); }

  // Sends an internal control request whose argument travels in the stack location rather than in
  // a buffer, and returns its final status. Since it does not return while the request is pending,
  // callers may pass the address of a local variable or URB.
  NTSTATUS call(ULONG ioctl, void* argument) {
    KEVENT event{};
    KeInitializeEvent(&event, NotificationEvent, 0);
    IO_STATUS_BLOCK iosb{STATUS_PENDING, 0};
    // The I/O manager frees a packet built this way when it completes, so irp must not be touched
    // after IoCallDriver. The result is read from iosb instead.
    IRP* irp = IoBuildDeviceIoControlRequest(ioctl, pdo(), nullptr, 0, nullptr, 0, 1, &event, &iosb);
    if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = argument;
    NTSTATUS status = IoCallDriver(pdo(), irp);
    // The event and the status block live on this stack frame, so a pending request has to finish
    // before the function returns. STATUS_PENDING itself is replaced by the final status.
    if (status == STATUS_PENDING) {
      KeWaitForSingleObject(&event, Executive, KernelMode, 0, nullptr);
      status = iosb.Status;
    }
    return status;
  }
  NTSTATUS submit(URB* urb) { return call(IOCTL_INTERNAL_USB_SUBMIT_URB, urb); }

  NTSTATUS pipeRequest(USHORT function, USBD_PIPE_HANDLE pipe, USBD_STATUS* usbd = nullptr) {
    URB urb{};
    urb.UrbHeader.Length = sizeof(_URB_PIPE_REQUEST);
    urb.UrbHeader.Function = function;
    urb.UrbPipeRequest.PipeHandle = pipe;
    NTSTATUS s = submit(&urb);
    // Copied whether or not the request succeeded, since the tests for refused requests look at
    // the USB status too.
    if (usbd) *usbd = urb.UrbHeader.Status;
    return s;
  }

  std::vector<uint8_t> descriptor(UCHAR type, ULONG length, NTSTATUS* status = nullptr) {
    std::vector<uint8_t> buffer(length, 0);
    URB urb{};
    auto& r = urb.UrbControlDescriptorRequest;
    r.Hdr.Length = sizeof r;
    r.Hdr.Function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
    r.DescriptorType = type;
    r.TransferBuffer = buffer.data();
    r.TransferBufferLength = length;
    NTSTATUS s = submit(&urb);
    if (status) *status = s;
    // Trims the buffer to the length reported in the URB: asking for 64 bytes of the device
    // descriptor gives 18. A failed request gives an empty vector.
    buffer.resize(NT_SUCCESS(s) ? r.TransferBufferLength : 0);
    return buffer;
  }

  // Selects the configuration and returns the pipe information the bus filled in.
  std::vector<USBD_PIPE_INFORMATION> configure() {
    std::vector<uint8_t> config = descriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, 255);
    auto* c = reinterpret_cast<USB_CONFIGURATION_DESCRIPTOR*>(config.data());
    // The second entry stays zeroed; its null descriptor ends the list.
    USBD_INTERFACE_LIST_ENTRY list[2] = {};
    list[0].InterfaceDescriptor = USBD_ParseConfigurationDescriptorEx(c, c, 0, 0, -1, -1, -1);
    EXPECT_NE(list[0].InterfaceDescriptor, nullptr);
    if (!list[0].InterfaceDescriptor) return {};
    URB* urb = USBD_CreateConfigurationRequestEx(c, list);
    EXPECT_EQ(submit(urb), STATUS_SUCCESS);
    USBD_INTERFACE_INFORMATION* info = list[0].Interface;
    // The interface information lies inside the URB's allocation, so the pipes are copied out
    // before ExFreePool releases it.
    std::vector<USBD_PIPE_INFORMATION> pipes(info->Pipes, info->Pipes + info->NumberOfPipes);
    ExFreePool(urb);
    return pipes;
  }
  USBD_PIPE_HANDLE pipe(UCHAR endpoint) {
    // The configuration is selected on first use and its handles are kept. A test can therefore
    // still name a pipe after the device has been unplugged, as long as it used one before.
    if (pipes_.empty()) pipes_ = configure();
    for (auto& p : pipes_)
      if (p.EndpointAddress == endpoint) return p.PipeHandle;
    ADD_FAILURE() << "no pipe for endpoint " << int(endpoint);
    return nullptr;
  }

  Transfer& start(UCHAR endpoint, size_t length, uint8_t fill = 0xEE) {
    // Bit 7 of the endpoint address gives the direction: 0x81 & 0x80 is nonzero for IN, 0x02 &
    // 0x80 is zero for OUT. The vector holds pointers, so a returned reference stays valid when
    // later calls make it grow.
    transfers_.push_back(std::make_unique<Transfer>(pipe(endpoint), length, endpoint & 0x80, &completions_, fill));
    Transfer& t = *transfers_.back();
    // Keeps the immediate status of the latest start only; check it before starting another
    // transfer.
    started_ = IoCallDriver(pdo(), t.irp);
    return t;
  }
  // Runs until the bus has nothing it can move.
  void settle() {
    // Gives up after 100 sleeps of 1 ms, so a transfer that never completes fails a later
    // expectation instead of hanging here.
    for (int i = 0; i < 100 && !allIdle(); ++i) qnk::SleepMs(1);
  }
  bool allIdle() {
    // An unfinished transfer counts as movable only while the device has data and does not stall.
    // With hasData false the bus counts as idle even with transfers queued, and settle() returns
    // at once.
    for (auto& t : transfers_)
      if (!t->completed() && device_.hasData && !device_.stallIn) return false;
    return true;
  }

  Counted counted_;
  TestFunction device_;
  std::unique_ptr<UsbPort> port_;
  std::vector<USBD_PIPE_INFORMATION> pipes_;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  std::atomic<int> completions_{0};
  NTSTATUS started_ = STATUS_SUCCESS;
  int irpsBefore_ = 0;
};

// ---- descriptors ------------------------------------------------------------------------------

struct ParseCase {
  const char* name;
  std::vector<uint8_t> bytes;  // wTotalLength is patched in unless `total` is given
  // -1 stands for the real size of bytes; another value is written to wTotalLength as it is.
  int total;
  int found;  // offset of the interface expected, -1 = none
};

TEST(UsbDescriptorParse, WalksOnlyWholeDescriptorsInsideTheTotalLength) {
  const std::vector<uint8_t> config = {9, 2, 0, 0, 1, 1, 0, 0x80, 50};
  const std::vector<uint8_t> iface = {9, 4, 0, 0, 1, 0xFF, 0, 0, 0};
  auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // Offsets follow from the lengths: the 9-byte header puts the first descriptor at 9, a 4-byte
  // one before the interface moves it to 13, and a 5-byte one to 14. Lengths 0 and 1 cannot cover
  // a descriptor's own two-byte header, so the walk must end there. With a total of 15, an
  // interface at 9 would need to reach 18 and is not found.
  const ParseCase cases[] = {
      {"well formed", join({config, iface}), -1, 9},
      {"after an unknown descriptor", join({config, {4, 0x24, 1, 2}, iface}), -1, 13},
      {"zero length descriptor before it", join({config, {0, 0x24}, iface}), -1, -1},
      {"length one descriptor before it", join({config, {1, 0x24}, iface}), -1, -1},
      {"descriptor running past the total", join({config, {200, 0x24, 0, 0}, iface}), -1, -1},
      {"interface cut by the total length", join({config, iface}), 15, -1},
      {"interface shorter than its type", join({config, {5, 4, 0, 0, 1}}), -1, -1},
      {"short interface skipped, next found", join({config, {5, 4, 0, 0, 1}, iface}), -1, 14},
      {"total shorter than the header", join({config, iface}), 1, -1},
  };
  for (const ParseCase& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    bytes.resize(bytes.size() + 64, 0xFF);  // garbage after the total must never be read as descriptors
    USHORT total = USHORT(c.total >= 0 ? c.total : int(c.bytes.size()));
    // wTotalLength is little-endian, low byte first. It excludes the 64 bytes of padding added
    // above.
    bytes[2] = uint8_t(total);
    bytes[3] = uint8_t(total >> 8);
    auto* cfg = reinterpret_cast<USB_CONFIGURATION_DESCRIPTOR*>(bytes.data());
    USB_INTERFACE_DESCRIPTOR* d = USBD_ParseConfigurationDescriptorEx(cfg, cfg, -1, -1, -1, -1, -1);
    int offset = d ? int(reinterpret_cast<uint8_t*>(d) - bytes.data()) : -1;
    EXPECT_EQ(offset, c.found) << c.name;
  }
}

TEST(UsbDescriptorParse, MatchesEveryGivenFieldAndResumesFromStart) {
  std::vector<uint8_t> bytes = {9, 2, 0, 0, 2, 1, 0, 0x80, 50,
                                9, 4, 0, 0, 1, 0xFF, 1, 2, 0,  // interface 0 alt 0
                                9, 4, 0, 1, 1, 0xFF, 1, 3, 0,  // interface 0 alt 1
                                9, 4, 1, 0, 1, 0x0E, 1, 0, 0};  // interface 1, other class
  bytes[2] = uint8_t(bytes.size());
  auto* cfg = reinterpret_cast<USB_CONFIGURATION_DESCRIPTOR*>(bytes.data());
  // -1 matches anything, and the other fields must match together. {1, 1} finds nothing because
  // interface 1 has only alternate 0, and class 0xFF with subclass 2 finds nothing because both
  // 0xFF entries have subclass 1.
  struct Case {
    LONG_K number, alternate, cls, subClass, protocol;
    int found;
  } cases[] = {
      {-1, -1, -1, -1, -1, 9}, {0, 1, -1, -1, -1, 18}, {-1, -1, 0x0E, -1, -1, 27},
      {-1, -1, -1, -1, 3, 18}, {1, 1, -1, -1, -1, -1}, {-1, -1, 0xFF, 2, -1, -1},
  };
  for (const Case& c : cases) {
    USB_INTERFACE_DESCRIPTOR* d = USBD_ParseConfigurationDescriptorEx(cfg, cfg, c.number, c.alternate, c.cls,
                                                                      c.subClass, c.protocol);
    EXPECT_EQ(d ? int(reinterpret_cast<uint8_t*>(d) - bytes.data()) : -1, c.found)
        << c.number << "/" << c.alternate << "/" << c.cls << "/" << c.subClass << "/" << c.protocol;
  }
  // The search includes the descriptor at the start position: from offset 18, interface 0 is found
  // as alternate 1 at 18, not as alternate 0 at 9.
  EXPECT_EQ(USBD_ParseConfigurationDescriptorEx(cfg, bytes.data() + 18, 0, -1, -1, -1, -1),
            reinterpret_cast<USB_INTERFACE_DESCRIPTOR*>(bytes.data() + 18));
  EXPECT_EQ(USBD_ParseConfigurationDescriptorEx(nullptr, nullptr, -1, -1, -1, -1, -1), nullptr);
}

TEST_F(UsbBus, DescriptorsAreCopiedUpToTheBufferAndUnknownOnesStall) {
  std::vector<uint8_t> device = descriptor(USB_DEVICE_DESCRIPTOR_TYPE, 64);
  ASSERT_EQ(device.size(), sizeof(USB_DEVICE_DESCRIPTOR));
  EXPECT_EQ(reinterpret_cast<USB_DEVICE_DESCRIPTOR*>(device.data())->idProduct, 0x5678);
  // The first 9 bytes tell a driver how much to ask for next.
  std::vector<uint8_t> head = descriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, 9);
  ASSERT_EQ(head.size(), 9u);
  // The total is 39 although only 9 bytes were copied, so a driver can size its second request
  // from it.
  EXPECT_EQ(reinterpret_cast<USB_CONFIGURATION_DESCRIPTOR*>(head.data())->wTotalLength, 39);
  EXPECT_EQ(descriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, 255).size(), 39u);
  NTSTATUS status;
  // 0x03 is the string descriptor type, which the test device does not provide.
  EXPECT_TRUE(descriptor(0x03, 64, &status).empty());
  EXPECT_EQ(status, STATUS_UNSUCCESSFUL);
}

TEST_F(UsbBus, SelectedConfigurationReportsPipesInDescriptorOrder) {
  port_->setMaxPacketSize(64);  // a full-speed hub
  std::vector<USBD_PIPE_INFORMATION> pipes = configure();
  ASSERT_EQ(pipes.size(), 3u);
  const UCHAR endpoints[] = {kIn, kIn2, kOut};
  for (size_t i = 0; i < pipes.size(); ++i) {
    EXPECT_EQ(pipes[i].EndpointAddress, endpoints[i]);
    EXPECT_EQ(pipes[i].PipeType, UsbdPipeTypeBulk);
    // The endpoint descriptors say 512; the 64 set on the port before configuring is what the
    // pipes must report.
    EXPECT_EQ(pipes[i].MaximumPacketSize, 64);
    EXPECT_NE(pipes[i].PipeHandle, nullptr);
  }
  EXPECT_NE(pipes[0].PipeHandle, pipes[1].PipeHandle);
}

// ---- bulk transfers ---------------------------------------------------------------------------

TEST_F(UsbBus, BulkTransfersOfAPipeCompleteInSubmissionOrderAtDispatchLevel) {
  device_.hasData = false;  // queue them all before any can move
  std::vector<Transfer*> in;
  for (int i = 0; i < 5; ++i) {
    in.push_back(&start(kIn, 4096));
    EXPECT_EQ(started_, STATUS_PENDING);
  }
  EXPECT_EQ(port_->transfersPending(), 5);
  // Set before hasData, so no transfer can be served with the old chunk of 4096.
  device_.chunk = 1000;  // short packets: the URB reports what came
  device_.hasData = true;
  port_->kick();
  for (Transfer* t : in) t->wait();
  // The device is new for this test and only kIn has been read, so its fill bytes run 0 to 4 in
  // the order served. Byte 0 thus shows which transfer got which data, and byte 1000, the first
  // after the 1000 delivered, must keep the 0xEE fill.
  for (int i = 0; i < 5; ++i) {
    Transfer& t = *in[size_t(i)];
    EXPECT_EQ(t.order, i);
    EXPECT_EQ(t.status(), STATUS_SUCCESS);
    EXPECT_EQ(t.usbd(), USBD_STATUS_SUCCESS);
    EXPECT_EQ(t.length(), 1000u);
    EXPECT_EQ(t.irp->IoStatus.Information, 1000u);
    EXPECT_EQ(t.buffer[0], i) << "transfer " << i << " got another's data";
    EXPECT_EQ(t.buffer[1000], 0xEE) << "bytes beyond the transfer were written";
    EXPECT_EQ(t.irql, DISPATCH_LEVEL);
  }
  EXPECT_EQ(port_->transfersPending(), 0);

  Transfer& out = start(kOut, 300, 0x5A);
  out.wait();
  EXPECT_EQ(out.status(), STATUS_SUCCESS);
  EXPECT_EQ(out.length(), 300u);
  EXPECT_EQ(device_.received(), std::vector<uint8_t>(300, 0x5A));
}

TEST_F(UsbBus, AbortCompletesThePipesPendingTransfersAsCancelledOnly) {
  device_.hasData = false;
  Transfer& a = start(kIn, 512);
  Transfer& b = start(kIn, 512);
  Transfer& other = start(kIn2, 512);
  settle();
  EXPECT_FALSE(a.completed());
  EXPECT_EQ(pipeRequest(URB_FUNCTION_ABORT_PIPE, pipe(kIn)), STATUS_SUCCESS);
  // There is no wait here: the aborted transfers must have completed by the time the abort request
  // returns. Drivers depend on this before they free or reuse buffers.
  for (Transfer* t : {&a, &b}) {
    ASSERT_TRUE(t->completed());
    EXPECT_EQ(t->status(), STATUS_CANCELLED);
    EXPECT_EQ(t->usbd(), USBD_STATUS_CANCELED);
    EXPECT_EQ(t->length(), 0u);
    EXPECT_TRUE(t->irp->Cancel);
    EXPECT_EQ(t->irql, DISPATCH_LEVEL);
  }
  EXPECT_LT(a.order, b.order);
  // One callback for the pipe, though two transfers were cancelled.
  EXPECT_EQ(device_.aborted, 1);
  EXPECT_EQ(device_.lastAborted, kIn);
  EXPECT_FALSE(other.completed());
  EXPECT_EQ(port_->transfersPending(), 1);
  // The aborted pipe takes new transfers again.
  device_.hasData = true;
  port_->kick();
  Transfer& again = start(kIn, 512);
  again.wait();
  other.wait();
  EXPECT_EQ(again.status(), STATUS_SUCCESS);
  EXPECT_EQ(other.status(), STATUS_SUCCESS);
}

TEST_F(UsbBus, StallHaltsThePipeUntilResetWithClear) {
  device_.stallIn = true;
  Transfer& stalled = start(kIn, 512);
  stalled.wait();
  EXPECT_EQ(stalled.status(), STATUS_UNSUCCESSFUL);
  EXPECT_EQ(stalled.usbd(), USBD_STATUS_STALL_PID);
  EXPECT_EQ(stalled.length(), 0u);
  // The device is fine again, but the host side stays halted.
  device_.stallIn = false;
  // The device could serve this one now, so a stall status can only come from the halt kept for
  // the pipe.
  Transfer& halted = start(kIn, 512);
  halted.wait();
  EXPECT_EQ(halted.usbd(), USBD_STATUS_STALL_PID);
  // Other pipes are not affected.
  Transfer& other = start(kIn2, 512);
  other.wait();
  EXPECT_EQ(other.status(), STATUS_SUCCESS);

  EXPECT_EQ(pipeRequest(URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL, pipe(kIn)), STATUS_SUCCESS);
  EXPECT_EQ(device_.reset, 1);
  EXPECT_EQ(device_.lastReset, kIn);
  Transfer& cleared = start(kIn, 512);
  cleared.wait();
  EXPECT_EQ(cleared.status(), STATUS_SUCCESS);
  EXPECT_EQ(cleared.length(), 512u);
}

TEST_F(UsbBus, RequestsForAnUnknownPipeAreRefused) {
  // Its address is a valid pointer that no configuration handed out, so the bus has to recognise
  // its own handles rather than accept any non-null value.
  int bogus = 0;
  for (USHORT function : {URB_FUNCTION_ABORT_PIPE, URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL}) {
    USBD_STATUS usbd = 0;
    EXPECT_EQ(pipeRequest(function, &bogus, &usbd), STATUS_INVALID_PARAMETER) << function;
    EXPECT_EQ(usbd, USBD_STATUS_INVALID_PIPE_HANDLE) << function;
  }
  // Built directly because start() looks the handle up by endpoint. Being local, it frees its
  // packet before TearDown() counts them.
  Transfer t(&bogus, 64, true, &completions_);
  EXPECT_EQ(IoCallDriver(pdo(), t.irp), STATUS_INVALID_PARAMETER);
  // Even a refused transfer runs its completion routine, and does so before IoCallDriver returns.
  EXPECT_TRUE(t.completed());
  EXPECT_EQ(t.usbd(), USBD_STATUS_INVALID_PIPE_HANDLE);
  EXPECT_EQ(device_.aborted + device_.reset, 0);
}

// ---- the port ---------------------------------------------------------------------------------

TEST_F(UsbBus, PortStatusFollowsConnectionEnableAndReset) {
  auto status = [&](NTSTATUS* result = nullptr) {
    // Starts at a value the port is not expected to report, so a request that leaves the argument
    // unwritten does not pass for a status of 0.
    ULONG s = 0xFFFF;
    NTSTATUS r = call(IOCTL_INTERNAL_USB_GET_PORT_STATUS, &s);
    if (result) *result = r;
    return s;
  };
  EXPECT_EQ(status(), ULONG(USBD_PORT_CONNECTED | USBD_PORT_ENABLED));
  port_->setEnabled(false);
  EXPECT_EQ(status(), ULONG(USBD_PORT_CONNECTED));
  EXPECT_EQ(call(IOCTL_INTERNAL_USB_ENABLE_PORT, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(status(), ULONG(USBD_PORT_CONNECTED | USBD_PORT_ENABLED));
  EXPECT_EQ(port_->resetCount(), 0);

  // Disabled first, so that enabled() below shows that the reset enables the port again.
  port_->setEnabled(false);
  EXPECT_EQ(call(IOCTL_INTERNAL_USB_RESET_PORT, nullptr), STATUS_SUCCESS);
  EXPECT_EQ(port_->resetCount(), 1);
  EXPECT_TRUE(port_->enabled());

  port_->setPortStatusFails(true);
  NTSTATUS r;
  status(&r);
  EXPECT_EQ(r, STATUS_UNSUCCESSFUL);
  port_->setPortStatusFails(false);

  port_->unplug();
  // After the unplug the status query still succeeds and reports no bits, whereas reset and enable
  // fail. The reset count stays at 1 because the refused reset is not counted.
  EXPECT_EQ(status(&r), 0u);
  EXPECT_EQ(r, STATUS_SUCCESS);
  EXPECT_EQ(call(IOCTL_INTERNAL_USB_RESET_PORT, nullptr), STATUS_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(call(IOCTL_INTERNAL_USB_ENABLE_PORT, nullptr), STATUS_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(port_->resetCount(), 1);
  EXPECT_FALSE(port_->enabled());
}

TEST_F(UsbBus, SurpriseRemovalFailsPendingAndNewTransfers) {
  device_.hasData = false;
  Transfer& a = start(kIn, 512);
  Transfer& b = start(kIn2, 512);
  settle();
  port_->unplug();
  EXPECT_FALSE(port_->connected());
  // No wait here either: unplug() must have completed the pending transfers when it returns.
  for (Transfer* t : {&a, &b}) {
    ASSERT_TRUE(t->completed());
    EXPECT_EQ(t->status(), STATUS_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(t->usbd(), USBD_STATUS_DEVICE_GONE);
    EXPECT_EQ(t->length(), 0u);
    // Cancel stays false, unlike after an abort; together with the status this tells removal from
    // cancellation.
    EXPECT_FALSE(t->irp->Cancel);
  }
  EXPECT_EQ(port_->transfersPending(), 0);

  device_.hasData = true;
  // pipe() answers from the handles kept before the unplug, so no new configuration is attempted
  // on the missing device.
  Transfer& late = start(kIn, 512);
  EXPECT_EQ(started_, STATUS_DEVICE_NOT_CONNECTED);
  ASSERT_TRUE(late.completed());
  EXPECT_EQ(late.usbd(), USBD_STATUS_DEVICE_GONE);
  NTSTATUS status;
  EXPECT_TRUE(descriptor(USB_DEVICE_DESCRIPTOR_TYPE, 18, &status).empty());
  EXPECT_EQ(status, STATUS_DEVICE_NOT_CONNECTED);
  USBD_STATUS usbd = 0;
  EXPECT_EQ(pipeRequest(URB_FUNCTION_ABORT_PIPE, pipe(kIn), &usbd), STATUS_DEVICE_NOT_CONNECTED);
  EXPECT_EQ(usbd, USBD_STATUS_DEVICE_GONE);
}

// ---- speed ------------------------------------------------------------------------------------

// A bus at the given speed; measure() gives the virtual time `count` transfers of `bytes` each
// on one pipe take.
class SpeedProbe : public UsbBus {
 public:
  explicit SpeedProbe(UsbSpeed speed) : UsbBus(speed) {}
  // Required to make the class concrete. The probe is created directly rather than run by the test
  // framework.
  void TestBody() override {}
  // Calls SetUp() and TearDown() itself, since no framework does it here. TearDown() destroys the
  // port, so a probe can measure only once. The transfers are started before the first wait, so
  // the span covers a filled queue, and the clock is read before the teardown.
  int64_t measure(size_t bytes, int count) {
    SetUp();
    device_.chunk = bytes;
    std::vector<Transfer*> ts;
    int64_t t0 = qnk::KernelTime100ns();
    for (int i = 0; i < count; ++i) ts.push_back(&start(kIn, bytes));
    for (Transfer* t : ts) {
      t->wait();
      EXPECT_EQ(t->length(), bytes);
    }
    int64_t d = qnk::KernelTime100ns() - t0;
    TearDown();
    return d;
  }
};

TEST(UsbBusSpeed, FullSpeedMovesTheSameBytesAboutFortyTimesSlower) {
  const size_t bytes = 64 * 1024;
  const int count = 8;  // half a megabyte
  int64_t high = SpeedProbe(UsbSpeed::High).measure(bytes, count);
  int64_t full = SpeedProbe(UsbSpeed::Full).measure(bytes, count);
  // About 40 MB/s against 1 MB/s.
  EXPECT_GT(high, 0);
  // The bounds allow a quarter either way around the expected factor of 40.
  EXPECT_GE(full, 30 * high);
  EXPECT_LE(full, 50 * high);
  // Half a megabyte at full speed takes about half a second of bus time.
  EXPECT_GE(full / 10000, 400);
  EXPECT_LE(full / 10000, 700);
  // Twice the bytes, twice the time.
  int64_t fullDouble = SpeedProbe(UsbSpeed::Full).measure(bytes, 2 * count);
  EXPECT_GE(fullDouble, full * 19 / 10);
  EXPECT_LE(fullDouble, full * 21 / 10);
}

// The bus waits for the wire once per bus frame rather than after each transfer: many short
// transfers still take the time of their bytes, not less.
TEST(UsbBusSpeed, ShortTransfersTakeTheTimeOfTheirBytes) {
  for (UsbSpeed speed : {UsbSpeed::Full, UsbSpeed::High}) {
    // Both measurements move 256 KiB: 4 transfers of 64 KiB against 512 transfers of 512 bytes.
    const int64_t whole = SpeedProbe(speed).measure(64 * 1024, 4);
    const int64_t pieces = SpeedProbe(speed).measure(512, 4 * 128);
    // Ten percent plus 10000 units, which is 1 ms. The fixed part matters at high speed, where 256
    // KiB at about 40 MB/s takes only some 6.5 ms and a percentage alone would leave little room.
    EXPECT_GE(pieces, whole * 9 / 10 - 10000);
    EXPECT_LE(pieces, whole * 11 / 10 + 10000);
  }
}

}  // namespace
