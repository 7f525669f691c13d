/*
 * Drives a simulated USB camera with ordinary USB request blocks and checks what it answers. Bench
 * selects the configuration when built and keeps the pipe handles; register reads and commands
 * then go out as bulk transfers through submit, which waits for completion. The last test needs no
 * bus and feeds line states straight to the sensor's decoder.
 */
#include <gtest/gtest.h>

#include "platform/usb/UsbPort.h"
#include "sim/camera/SimCamera.h"

namespace {

// Writes and reads the camera over the bus the way the driver's synchronous path does.
struct Bench {
  // Declared first because the port is built with its address.
  SimCamera camera;
  UsbPort port;
  std::vector<USBD_PIPE_HANDLE> pipes;
  explicit Bench(const SimCamera::Config& c) : camera(c), port(&camera, UsbSpeed::High) {
    std::vector<uint8_t> cfg = camera.configurationDescriptor();
    auto* config = reinterpret_cast<USB_CONFIGURATION_DESCRIPTOR*>(cfg.data());
    auto* iface = USBD_ParseConfigurationDescriptorEx(config, config, -1, -1, -1, -1, -1);
    USBD_INTERFACE_LIST_ENTRY list[2] = {{iface, nullptr}, {nullptr, nullptr}};
    URB* urb = USBD_CreateConfigurationRequestEx(config, list);
    EXPECT_EQ(submit(urb), STATUS_SUCCESS);
    // The interface information lies inside the URB, so the handles are copied out before it is
    // freed.
    for (ULONG i = 0; i < list[0].Interface->NumberOfPipes; ++i) pipes.push_back(list[0].Interface->Pipes[i].PipeHandle);
    ExFreePool(urb);
  }
  NTSTATUS submit(URB* urb) {
    KEVENT e{};
    KeInitializeEvent(&e, NotificationEvent, 0);
    IO_STATUS_BLOCK io{};
    IRP* irp = IoBuildDeviceIoControlRequest(IOCTL_INTERNAL_USB_SUBMIT_URB, port.deviceObject(), nullptr, 0, nullptr,
                                             0, 1, &e, &io);
    IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = urb;
    NTSTATUS s = IoCallDriver(port.deviceObject(), irp);
    // The event and status block live in this stack frame, so a pending request must finish before
    // returning; only then does io.Status hold the result.
    if (s == STATUS_PENDING) {
      KeWaitForSingleObject(&e, Executive, KernelMode, 0, nullptr);
      s = io.Status;
    }
    return s;
  }
  ULONG bulk(int pipe, uint8_t* data, ULONG n) {
    URB urb{};
    urb.UrbHeader.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
    urb.UrbBulkOrInterruptTransfer.PipeHandle = pipes[pipe];
    urb.UrbBulkOrInterruptTransfer.TransferBuffer = data;
    urb.UrbBulkOrInterruptTransfer.TransferBufferLength = n;
    EXPECT_EQ(submit(&urb), STATUS_SUCCESS);
    // On completion this field holds the bytes actually moved, not the size asked for.
    return urb.UrbBulkOrInterruptTransfer.TransferBufferLength;
  }
  void command(uint8_t c, uint8_t v) {
    uint8_t b[2] = {c, v};
    bulk(2, b, 2);
  }
  // A read takes two transfers: command 0x95 names the register, then one byte comes back on
  // another pipe.
  uint8_t reg(uint8_t r) {
    command(0x95, r);
    uint8_t v = 0xEE;
    EXPECT_EQ(bulk(3, &v, 1), 1u);
    return v;
  }
};

TEST(SimCamera, RegistersTellFirmwareVariantAndSensor) {
  Bench b({2, 1, 0x0C1D, 0, true});
  EXPECT_EQ(b.reg(0x02), 0x0C);
  EXPECT_EQ(b.reg(0x03), 0x1D);
  EXPECT_EQ(b.reg(0x57), (2 << 5) | 1);
  EXPECT_EQ(b.reg(0x01), 0);
  b.command(0x05, 0);
  EXPECT_EQ(b.reg(0x01), 1);  // busy right after a mode change
}

TEST(SimCamera, AnnouncesAFrameAfterRequestAndSendsItOnTheFramePipe) {
  Bench b({0, 0, 0x0208, 1, true});
  b.command(0x06, 0);   // 320-wide
  b.command(0x7D, 0x82);  // uncompressed
  b.command(0x7F, 1);
  int units = 0;
  for (int i = 0; i < 20 && !units; ++i) {
    qnk::SleepMs(10);
    int lo = b.reg(0x7E), hi = b.reg(0x7D);
    units = hi * 256 + lo;
  }
  // 16 header bytes and 76800 pixels make 76816 bytes, which rounds up to 151 units of 512.
  ASSERT_EQ(units, int((16 + 320 * 240 + 511) / 512));
  std::vector<uint8_t> frame(size_t(units) * 512);
  ULONG got = 0;
  while (got < frame.size()) got += b.bulk(1, frame.data() + got, ULONG(std::min<size_t>(65536, frame.size() - got)));
  EXPECT_EQ(frame[0], 'Q');
  EXPECT_EQ(frame[1], 'N');
  EXPECT_EQ(frame[2] & 0x80, 0x80);
  EXPECT_EQ(frame[5] * 8, 320);
  EXPECT_EQ(frame[4] * 8, 240);
  EXPECT_EQ(frame[11], 1);
  auto planes = b.camera.recentPlanes();
  ASSERT_EQ(planes.size(), 1u);
  EXPECT_TRUE(std::equal(planes[0].begin(), planes[0].end(), frame.begin() + 16));
}

TEST(SimCamera, DecodesBitBangedSensorWrites) {
  SensorBus bus;
  auto line = [&](uint8_t v) { bus.setLines(v); };
  // Bit 1 of a line state is data and bit 0 the clock: data changes while the clock is low,
  // highest bit first. The closing 2, 3, 2 is the ninth, acknowledge clock.
  auto byte = [&](uint8_t b) {
    for (int i = 7; i >= 0; --i) {
      uint8_t bit = (b >> i) & 1;
      line(bit * 2);
      line(bit * 2 + 1);
      line(bit * 2);
    }
    for (uint8_t v : {2, 3, 2, 0}) line(v);
  };
  // Data falling while the clock is high (3 to 1) starts a transfer; rising (1 to 3, below) stops
  // it.
  for (uint8_t v : {0xFF, 3, 1, 0}) line(v);
  byte(0x60);
  byte(0x13);
  byte(0x02);
  line(1);
  line(3);
  ASSERT_EQ(bus.writes().size(), 1u);
  EXPECT_EQ(bus.writes()[0].reg, 0x13);
  EXPECT_EQ(bus.sensorRegister(0x13), 0x02);
}

}  // namespace
