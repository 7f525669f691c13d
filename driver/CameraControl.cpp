// The camera's register protocol: synchronous USB requests, two-byte commands, register reads,
// readiness, firmware and hardware configuration, the frame-size poll, camera start and stop,
// and the software I2C master that talks to the sensor.
#include <cstring>

#include "driver/CameraDevice.h"

namespace qn7310c {

namespace {

// A camera that has nothing to send NAKs a bulk IN transfer for as long as it likes, and one that
// no longer listens does the same to an OUT transfer: no transfer of the camera's takes this long.
constexpr LONGLONG kBulkTransferTimeoutMs = 5000;

// One internal request to the lower device; the event and the status block outlive the wait.
struct LowerRequest {
  KEVENT event;
  IO_STATUS_BLOCK iosb;
};

// Sends the request and waits for it, no longer than limitMs when one is given: STATUS_PENDING
// then means that it is still under way and writes into `r` and its argument when it ends.
NTSTATUS SendToLower(CameraDevice* d, ULONG ioctl, void* argument, LowerRequest& r, const LONGLONG* limitMs) {
  std::memset(&r.event, 0, sizeof r.event);
  KeInitializeEvent(&r.event, NotificationEvent, 0);
  r.iosb = IO_STATUS_BLOCK{STATUS_PENDING, 0};
  IRP* irp = IoBuildDeviceIoControlRequest(ioctl, d->lowerDevice, nullptr, 0, nullptr, 0, 1, &r.event, &r.iosb);
  if (!irp) return STATUS_INSUFFICIENT_RESOURCES;
  IoGetNextIrpStackLocation(irp)->Parameters.Others.Argument1 = argument;
  NTSTATUS status = IoCallDriver(d->lowerDevice, irp);
  if (status != STATUS_PENDING) return status;
  LARGE_INTEGER limit = qnk::RelativeMs(limitMs ? *limitMs : 0);
  if (KeWaitForSingleObject(&r.event, Executive, KernelMode, 0, limitMs ? &limit : nullptr) == STATUS_TIMEOUT)
    return STATUS_PENDING;
  return r.iosb.Status;
}

// A bulk transfer still pending after kBulkTransferTimeoutMs is cancelled by aborting its pipe,
// which completes it before it returns, so that nothing writes into the URB, its buffer or the
// request once the caller has them back.
NTSTATUS SendUrb(CameraDevice* d, URB* urb) {
  const bool bulk = urb->UrbHeader.Function == URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
  LowerRequest r;
  NTSTATUS status = SendToLower(d, IOCTL_INTERNAL_USB_SUBMIT_URB, urb, r, bulk ? &kBulkTransferTimeoutMs : nullptr);
  if (status != STATUS_PENDING) return status;
  URB abort;
  std::memset(&abort, 0, sizeof abort);
  abort.UrbHeader.Length = sizeof(_URB_PIPE_REQUEST);
  abort.UrbHeader.Function = URB_FUNCTION_ABORT_PIPE;
  abort.UrbPipeRequest.PipeHandle = urb->UrbBulkOrInterruptTransfer.PipeHandle;
  SendUrb(d, &abort);  // whatever the device state: it ends a request already sent
  KeWaitForSingleObject(&r.event, Executive, KernelMode, 0, nullptr);
  // It may have ended on its own just before the abort.
  if (r.iosb.Status != STATUS_CANCELLED) return r.iosb.Status;
  DbgPrint("Bulk transfer timed out\n");
  return STATUS_IO_TIMEOUT;
}

}  // namespace

NTSTATUS SubmitUrbSync(CameraDevice* d, URB* urb) {
  if (d->deviceState == 0) return STATUS_DEVICE_DATA_ERROR;
  return SendUrb(d, urb);
}

NTSTATUS PortRequest(CameraDevice* d, ULONG ioctl, ULONG* argument) {
  if (d->deviceState == 0 && ioctl != IOCTL_INTERNAL_USB_RESET_PORT) return STATUS_DEVICE_DATA_ERROR;
  LowerRequest r;
  return SendToLower(d, ioctl, argument, r, nullptr);
}

NTSTATUS BulkTransferSync(CameraDevice* d, int pipe, void* buffer, ULONG length, bool in, ULONG* moved) {
  if (moved) *moved = 0;
  if (!d->interface || pipe < 0 || ULONG(pipe) >= d->interface->NumberOfPipes || !buffer ||
      d->interface->Pipes[pipe].PipeType != UsbdPipeTypeBulk)
    return STATUS_INVALID_PARAMETER;
  if (KeGetCurrentIrql() > APC_LEVEL) return STATUS_SUCCESS;
  auto* block = static_cast<uint8_t*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(URB) + length, 0x6B6C426E));
  if (!block) return STATUS_INSUFFICIENT_RESOURCES;
  auto* urb = reinterpret_cast<URB*>(block);
  uint8_t* data = block + sizeof(URB);
  std::memset(urb, 0, sizeof(URB));
  if (!in) std::memcpy(data, buffer, length);
  urb->UrbHeader.Length = sizeof(_URB_BULK_OR_INTERRUPT_TRANSFER);
  urb->UrbHeader.Function = URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER;
  auto& t = urb->UrbBulkOrInterruptTransfer;
  t.PipeHandle = d->interface->Pipes[pipe].PipeHandle;
  t.TransferFlags = in ? (USBD_TRANSFER_DIRECTION_IN | USBD_SHORT_TRANSFER_OK) : USBD_SHORT_TRANSFER_OK;
  t.TransferBufferLength = length;
  t.TransferBuffer = data;
  NTSTATUS status = SubmitUrbSync(d, urb);
  if (!NT_SUCCESS(status)) {
    d->usbError = 1;
    DbgPrint("UsbdCallError=TRUE (%x)\n", unsigned(status));
  } else {
    d->usbError = 0;
    ULONG n = t.TransferBufferLength < length ? t.TransferBufferLength : length;
    if (in) std::memcpy(buffer, data, n);
    if (moved) *moved = n;
  }
  ExFreePool(block);
  return status;
}

void SendCommand(CameraDevice* d, uint8_t code, uint8_t value) {
  if (d->usbError) {
    DbgPrint("Write:UsbdCallError=TRUE\n");
    return;
  }
  uint8_t bytes[2] = {code, value};
  BulkTransferSync(d, kCommandPipe, bytes, 2, false, nullptr);
  qnk::SleepMs(5);
}

bool ReadReply(CameraDevice* d, uint8_t* buffer, ULONG length) {
  if (d->usbError) return false;
  ULONG moved = 0;
  return NT_SUCCESS(BulkTransferSync(d, kReplyPipe, buffer, length, true, &moved)) && moved == length;
}

bool ReadRegister(CameraDevice* d, uint8_t reg, uint8_t* value) {
  SendCommand(d, 0x95, reg);
  return ReadReply(d, value, 1);
}

bool WaitReady(CameraDevice* d, int tries) {
  for (int i = 0; i < tries; ++i) {
    qnk::SleepMs(50);
    uint8_t v = 1;
    if (ReadRegister(d, 0x01, &v) && v == 0) return true;
  }
  return false;
}

uint16_t GetFirmwareVersion(CameraDevice* d) {
  uint8_t hi = 0, lo = 0, a = 0, b = 0, c = 0;
  ReadRegister(d, 0x02, &hi);
  ReadRegister(d, 0x03, &lo);
  d->firmware = static_cast<uint16_t>(hi << 8 | lo);
  DbgPrint("Firmware Version=%04x\n", d->firmware);
  ReadRegister(d, 0x5D, &a);
  DbgPrint("HWCfg (A0-A7) = %02x\n", a);
  ReadRegister(d, 0x5E, &b);
  DbgPrint("SysCfg0 = %02x\n", b);
  ReadRegister(d, 0x5F, &c);
  DbgPrint("SysCfg1 (DQ8-DQ15) = %02x\n", c);
  return d->firmware;
}

uint8_t GetHardwareConfig(CameraDevice* d, bool withoutWaking) {
  uint16_t fw = GetFirmwareVersion(d);
  uint8_t v = 0;
  if (fw == 0x0208 || fw == 0x0403 || fw == 0x080A) {
    ReadRegister(d, 0x57, &v);
    return v;
  }
  if (withoutWaking) return 0;
  SendCommand(d, 0x05, 0);
  WaitReady(d, 300);
  ReadRegister(d, 0x57, &v);
  SendCommand(d, 0x07, 0);
  WaitReady(d, 300);
  if (fw == 0x0C1D && v == 0x8B) return 0x9F;
  return v;
}

void SetupCameraLocks(CameraDevice* d) {
  // Initialised once; later starts only signal them, so that no waiter is lost.
  if (!d->locksReady) {
    KeInitializeEvent(&d->registerLock, SynchronizationEvent, 1);
    KeInitializeEvent(&d->startGate, SynchronizationEvent, 1);
    d->locksReady = true;
  }
}

void TakeRegisterLock(CameraDevice* d) { KeWaitForSingleObject(&d->registerLock, Executive, KernelMode, 0, nullptr); }
void GiveRegisterLock(CameraDevice* d) { KeSetEvent(&d->registerLock, 0, 0); }

void ReleaseFrameLock(CameraDevice* d) {
  if (InterlockedExchange(&d->lockHeldForFrame, 0) == 1) GiveRegisterLock(d);
}

ULONG PollFrameSize(CameraDevice* d) {
  // The gate is closed from a stream stop to the next camera start: wait in slices and give up
  // once the camera no longer streams, so that a late poll cannot hang the stop or the close.
  for (;;) {
    LARGE_INTEGER slice = qnk::RelativeMs(100);
    if (KeWaitForSingleObject(&d->startGate, Executive, KernelMode, 0, &slice) == STATUS_SUCCESS) break;
    if (!d->cameraStreaming) return 0;
  }
  KeSetEvent(&d->startGate, 0, 0);
  TakeRegisterLock(d);
  d->lockHeldForFrame = 1;
  ULONG size = 0;
  bool failed = false;
  for (int round = 0; round < 100 && size == 0 && !failed && d->cameraStreaming; ++round) {
    SendCommand(d, 0x7F, 1);
    qnk::SleepMs(10);
    for (int t = 0; t < 50; ++t) {
      uint8_t lo = 0, hi = 0;
      if (!ReadRegister(d, 0x7E, &lo) || !ReadRegister(d, 0x7D, &hi)) {
        failed = true;
        break;
      }
      if (hi != 0 && lo == 0 && !ReadRegister(d, 0x7E, &lo)) {
        failed = true;
        break;
      }
      size = ULONG(hi) * 256 + lo;
      if (size) break;
    }
  }
  // No frame is coming: nothing would give the lock back.
  if (size == 0) ReleaseFrameLock(d);
  return size * 512;
}

void BuildToneTable(uint8_t tone[256], int shadow, int midtone, int highlight) {
  int s = shadow < 0 ? 0 : shadow > 255 ? 255 : shadow;
  int m = midtone < 0 ? 0 : midtone > 255 ? 255 : midtone;
  int h = highlight < 0 ? 0 : highlight > 256 ? 256 : highlight;
  for (int i = 0; i < 256; ++i) tone[i] = 0;
  if (s < m)
    for (int i = s; i < m; ++i) tone[i] = static_cast<uint8_t>(((i - s) * 128) / (m - s));
  if (m < h)
    for (int i = m; i < h && i < 256; ++i) tone[i] = static_cast<uint8_t>(128 + ((i - m) * 127) / (h - m));
  for (int i = h; i < 256; ++i) tone[i] = 255;
}

void SetAutoWhiteBalance(CameraDevice* d, bool on) {
  d->pipe.whiteBalance = on ? 1 : 0;
  if (gChipVariant == 1 && gSensorIndex == 1) {
    DbgPrint("SetAWB(), for QN7310D+SOI968\n");
    TakeRegisterLock(d);
    if (on) {
      I2cWrite(d, 0x60, 0x13, 0x02);
    } else {
      I2cWrite(d, 0x60, 0x13, 0x00);
      I2cWrite(d, 0x60, 0x01, 0x80);
      I2cWrite(d, 0x60, 0x02, 0x80);
    }
    GiveRegisterLock(d);
  }
}

void SetAutoExposure(CameraDevice* d, bool on) {
  TakeRegisterLock(d);
  if (gChipVariant == 2 && gSensorIndex == 1) {
    SendCommand(d, 0x35, 1);
    SendCommand(d, 0x33, 0x60);
    SendCommand(d, 0x31, 0x20);
    SendCommand(d, 0x35, 0);
  }
  SendCommand(d, on ? 0x01 : 0x00, 0);
  GiveRegisterLock(d);
}

void SetGains(CameraDevice* d, int r, int g, int b) {
  TakeRegisterLock(d);
  d->pipe.rGain = r;
  d->pipe.gGain = g;
  d->pipe.bGain = b;
  GiveRegisterLock(d);
}

void SendLightFrequency(CameraDevice* d, bool sixty) {
  TakeRegisterLock(d);
  SendCommand(d, sixty ? 0x03 : 0x02, 0);
  GiveRegisterLock(d);
}

void StartCamera(CameraDevice* d, int width) {
  for (int i = 0; i < 4; ++i) {
    static const UCHAR kMinor[4] = {0x00, 0x05, 0x10, 0x20};
    d->wdm[i] = IoIsWdmVersionAvailable(1, kMinor[i]) != 0;
  }
  SetupCameraLocks(d);
  KeSetEvent(&d->registerLock, 0, 0);
  KeSetEvent(&d->startGate, 0, 0);
  d->lockHeldForFrame = 0;
  Settings& s = d->settings;
  d->pipe.quality = s.quality;
  d->pipe.qvgaByVga = s.qvgaByVga;
  d->usbError = 0;
  bool wide = width > 320 || (width == 320 && s.qvgaByVga);
  SendCommand(d, wide ? 0x05 : 0x06, 0);
  WaitReady(d, 300);
  SendCommand(d, 0x7C, 0);
  WaitReady(d, 100);
  GetFirmwareVersion(d);
  int value = wide ? 0 : 2;
  value += s.quality >= 128 ? 0x80 : ((s.quality * 8) & 0xFF);
  if (gChipVariant == 1 && gSensorIndex == 2) value += 1;
  SendCommand(d, 0x7D, static_cast<uint8_t>(value));
  WaitReady(d, 200);
  KeSetEvent(&d->startGate, 0, 0);
  d->cameraStreaming = 1;
  Pipeline& p = d->pipe;
  p.brightness = s.brightness;
  p.contrast = s.contrast;
  p.hue = s.hue;
  p.saturation = s.saturation;
  p.sharpness = s.sharpness;
  p.gamma = s.gamma;
  SetAutoWhiteBalance(d, s.whiteBalance != 0);
  p.wbBMax = s.wbBMax;
  p.wbBMin = s.wbBMin;
  p.wbRMax = s.wbRMax;
  p.wbRMin = s.wbRMin;
  p.awbWhiteRange = s.awbWhiteRange;
  if (s.lightFreq > 1) {
    uint8_t v = 0;
    ReadRegister(d, 0x05, &v);
    s.lightFreq = v == 1 ? 0 : 1;
  }
  p.lightFreq = s.lightFreq;
  SendLightFrequency(d, s.lightFreq == 1);
  p.badPixThreshold = s.badPixThreshold;
  p.awbDebug = s.awbDebug;
  BuildToneTable(p.tone, s.shadow, s.midtone, s.highlight);
  SetGains(d, s.rGain, s.gGain, s.bGain);
  p.lowLightYMean = s.lowLightYMean;
  p.lowLightBrightness = s.lowLightBrightness;
  p.smoothMaxDiff = s.smoothMaxDiff;
  SetAutoExposure(d, s.autoExposure != 0);
  p.exposure = s.exposure;
  TakeRegisterLock(d);
  SendCommand(d, 0x04, static_cast<uint8_t>(s.exposure));
  GiveRegisterLock(d);
}

void StopCamera(CameraDevice* d) {
  d->usbError = 0;
  d->cameraStreaming = 0;
  KeWaitForSingleObject(&d->startGate, Executive, KernelMode, 0, nullptr);
  qnk::SleepMs(500);
  SendCommand(d, 0x07, 0);
  qnk::SleepMs(1000);
}

namespace {
void Lines(CameraDevice* d, uint8_t v) { SendCommand(d, 0xFD, v); }
void I2cStart(CameraDevice* d) {
  SendCommand(d, 0x94, 1);
  Lines(d, 0xFF);
  SendCommand(d, 0x94, 1);
  Lines(d, 3);
  Lines(d, 1);
  Lines(d, 0);
}
void I2cByte(CameraDevice* d, uint8_t b) {
  for (int i = 7; i >= 0; --i) {
    uint8_t bit = (b >> i) & 1;
    Lines(d, uint8_t(bit * 2));
    Lines(d, uint8_t(bit * 2 + 1));
    Lines(d, uint8_t(bit * 2));
  }
  Lines(d, 2);
  Lines(d, 3);
  Lines(d, 2);
  Lines(d, 0);
}
void I2cStop(CameraDevice* d) {
  Lines(d, 1);
  Lines(d, 3);
}
}  // namespace

void I2cWrite(CameraDevice* d, uint8_t slave, uint8_t reg, uint8_t value) {
  I2cStart(d);
  I2cByte(d, slave);
  I2cByte(d, reg);
  I2cByte(d, value);
  I2cStop(d);
}

uint8_t I2cRead(CameraDevice* d, uint8_t slave, uint8_t reg) {
  I2cStart(d);
  I2cByte(d, slave);
  I2cByte(d, reg);
  I2cStop(d);
  Lines(d, 3);
  Lines(d, 1);
  Lines(d, 0);
  I2cByte(d, uint8_t(slave + 1));
  I2cByte(d, 0xFF);
  uint8_t v = 0;
  ReadRegister(d, 0xFE, &v);
  Lines(d, 1);
  Lines(d, 3);
  return v;
}

}  // namespace qn7310c
