// The camera hook table: what the streaming core calls on the camera-specific side.
#include <cstring>

#include "driver/CameraDevice.h"

namespace qn7310c {
namespace {

NTSTATUS Initialize(DEVICE_OBJECT*, CameraDevice* d) {
  d->cameraStreamOpen = false;
  return STATUS_SUCCESS;
}

NTSTATUS Uninitialize(DEVICE_OBJECT*, CameraDevice* d) {
  if (d->cameraInterface) {
    ExFreePool(d->cameraInterface);
    d->cameraInterface = nullptr;
  }
  return STATUS_SUCCESS;
}

// Counts the transfer off what the frame still lacks. The result stops at 0, so a last transfer
// longer than the remainder still ends the frame: with 1000 bytes left and 1024 received,
// frameRemaining becomes 0, the frame is complete and the return value is the full 1024.
ULONG ProcessTransfer(DEVICE_OBJECT*, CameraDevice* d, ULONG bytes, bool* frameComplete) {
  LONG_K remaining = d->frameRemaining - LONG_K(bytes);
  if (remaining < 0) remaining = 0;
  d->frameRemaining = remaining;
  *frameComplete = remaining == 0;
  return bytes;
}

void NewFrame(DEVICE_OBJECT*, CameraDevice*) {}

// Success with *produced at 0 stands for a read without a picture; the early exits and a failed
// conversion end that way. A picture is w * h * 3 bytes.
NTSTATUS ProcessFrame(DEVICE_OBJECT*, CameraDevice* d, uint8_t* client, ULONG clientBytes, const uint8_t* raw,
                      ULONG filled, ULONG, ULONG* produced) {
  *produced = 0;
  if (!d->frameProcessing) return STATUS_SUCCESS;
  int w = d->width, h = d->height;
  ULONG bytes = ULONG(w) * ULONG(h) * 3;
  // The stream's format may have changed since the open; never write past the client's buffer.
  if (w <= 0 || h <= 0 || !client || clientBytes < bytes) return STATUS_SUCCESS;
  // These sizes are made at twice the width and height and scaled down. For 320x240 the
  // intermediate is 640x480x3 = 921600 bytes, exactly kScaleBytes.
  bool scaled = w == 160 || (w == 320 && d->pipe.qvgaByVga);
  NTSTATUS status;
  if (scaled) {
    if (!d->scaleBuffer) return STATUS_SUCCESS;
    status = ProcessRawFrame(d, raw, filled, d->scaleBuffer, kScaleBytes, 2 * w, 2 * h);
    if (NT_SUCCESS(status)) ScaleDown(d->scaleBuffer, 2 * w, 2 * h, client, w, h);
  } else {
    // Gains and gamma in the pipeline's last row pass.
    status = ProcessRawFrame(d, raw, filled, client, clientBytes, w, h, d->pipe.gamma != 0);
  }
  // A frame that does not fit the stream is discarded like one with a bad header: an empty read.
  if (!NT_SUCCESS(status)) {
    DbgPrint("Frame does not fit the stream, discarded (%x)\n", unsigned(status));
    return STATUS_SUCCESS;
  }
  // The direct path already had gains and gamma from ProcessRawFrame; the scaled path applies them
  // here, to a quarter of the pixels.
  if (scaled && d->pipe.gamma != 0) ApplyGainsGamma(d, client, w, h);
  *produced = bytes;
  return STATUS_SUCCESS;
}

NTSTATUS StartCapture(DEVICE_OBJECT*, CameraDevice*) { return STATUS_SUCCESS; }

NTSTATUS StopCapture(DEVICE_OBJECT*, CameraDevice* d) {
  WriteSettings(d);
  return STATUS_SUCCESS;
}

NTSTATUS Configure(DEVICE_OBJECT*, CameraDevice* d, USBD_INTERFACE_INFORMATION* info) {
  info->InterfaceNumber = 0;
  info->AlternateSetting = 0;
  for (ULONG i = 0; i < info->NumberOfPipes; ++i) info->Pipes[i].MaximumTransferSize = 65535;
  d->dataPipe = kDataPipe;
  d->syncPipe = -1;
  // A copy from an earlier configuration goes first. The new one is taken after the edits above
  // and spans info->Length bytes, because the pipe array makes the structure variable in size.
  if (d->cameraInterface) ExFreePool(d->cameraInterface);
  d->cameraInterface = static_cast<USBD_INTERFACE_INFORMATION*>(ExAllocatePoolWithTag(NonPagedPool, info->Length, 0x69436E51));
  if (!d->cameraInterface) return STATUS_INSUFFICIENT_RESOURCES;
  std::memcpy(d->cameraInterface, info, info->Length);
  return STATUS_SUCCESS;
}

NTSTATUS SaveState(DEVICE_OBJECT*, CameraDevice* d) {
  WriteSettings(d);
  return STATUS_SUCCESS;
}

NTSTATUS RestoreState(DEVICE_OBJECT*, CameraDevice*) { return STATUS_SUCCESS; }

NTSTATUS AllocateBandwidth(DEVICE_OBJECT*, CameraDevice* d, const KS_VIDEOINFOHEADER*) {
  ULONG length = kRawFrameBytes;
  if (d->interface && d->interface->NumberOfPipes > ULONG(kDataPipe)) {
    ULONG packet = d->interface->Pipes[kDataPipe].MaximumPacketSize;
    // Rounds up to whole packets: with 512-byte packets 307840 becomes 602 * 512 = 308224.
    // ReceiveData allocates each read's raw buffer with this length.
    if (packet) length = (length + packet - 1) / packet * packet;
  }
  if (d->stream) d->stream->rawFrameLength = length;
  if (d->cameraInterface) d->cameraInterface->AlternateSetting = 0;
  d->frameProcessing = true;
  return STATUS_SUCCESS;
}

NTSTATUS FreeBandwidth(DEVICE_OBJECT*, CameraDevice* d) {
  if (d->cameraInterface) d->cameraInterface->AlternateSetting = 0;
  return STATUS_SUCCESS;
}

}  // namespace

// The initialisers are matched by position, so their order must be that of CameraHooks. Several
// members share a signature, and swapping two of those would still compile.
const CameraHooks kCameraHooks = {Initialize,   Uninitialize, ProcessTransfer, NewFrame,     ProcessFrame,
                                  StartCapture, StopCapture,  Configure,       SaveState,    RestoreState,
                                  AllocateBandwidth, FreeBandwidth};

}  // namespace qn7310c
