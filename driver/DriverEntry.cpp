// Driver entry, the device-level requests of the stream class, the stream description, device
// start and stop, power changes and surprise removal.
#include <cstring>

#include "driver/CameraDevice.h"

namespace qn7310c {

// Registers with the stream class and answers its device-level request blocks.
// HandleAdapterRequest picks a handler by command, stores the resulting status and completes the
// block before it returns. Initialization has to come first: it fills the device extension, builds
// the property tables that the stream description points to, brings up the USB side and allocates
// the working buffers. Power changes, surprise removal and uninitialization then work on that same
// extension.
int gChipVariant = 0;
int gSensorIndex = 0;
volatile LONG_K gDiscontinuity = 0;

namespace {

const KSPROPERTY_ITEM kConnectionItems[1] = {
    {KSPROPERTY_CONNECTION_ALLOCATORFRAMING, 1, sizeof(KSPROPERTY), sizeof(KSALLOCATOR_FRAMING), 0, nullptr}};
const KSPROPERTY_ITEM kDroppedFramesItems[1] = {{KSPROPERTY_DROPPEDFRAMES_CURRENT, 1,
                                                 sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S),
                                                 sizeof(KSPROPERTY_DROPPEDFRAMES_CURRENT_S), 0, nullptr}};
const KSPROPERTY_SET kStreamSets[2] = {{&KSPROPSETID_Connection, 1, kConnectionItems},
                                       {&PROPSETID_VIDCAP_DROPPEDFRAMES, 1, kDroppedFramesItems}};
const GUID kCategories[2] = {KSCATEGORY_VIDEO, KSCATEGORY_CAPTURE};
const KSTOPOLOGY kTopology = {2, kCategories, 0, nullptr, 0, nullptr};
// StreamFormatsArray still points here after FillStreamInfo returns, so the array cannot be a
// local. It has room for three pointers, so FormatCount() must not exceed three.
KSDATAFORMAT* gFormatPointers[3];

void FillStreamInfo(CameraDevice* device, HW_STREAM_DESCRIPTOR* d) {
  std::memset(d, 0, sizeof *d);
  d->StreamHeader.NumberOfStreams = 1;
  d->StreamHeader.SizeOfHwStreamInformation = sizeof(HW_STREAM_INFORMATION);
  d->StreamHeader.NumDevPropArrayEntries = 3;
  d->StreamHeader.DevicePropertiesArray = device->properties.sets;
  d->StreamHeader.Topology = &kTopology;
  HW_STREAM_INFORMATION& s = d->StreamInfo;
  s.NumberOfPossibleInstances = 1;
  s.DataFlow = KSPIN_DATAFLOW_OUT;
  s.DataAccessible = 1;
  for (ULONG i = 0; i < FormatCount(); ++i)
    gFormatPointers[i] = const_cast<KSDATAFORMAT*>(&FormatAt(i)->DataRange);
  s.NumberOfFormatArrayEntries = FormatCount();
  s.StreamFormatsArray = gFormatPointers;
  s.NumStreamPropArrayEntries = 2;
  s.StreamPropertiesArray = kStreamSets;
  s.Category = &PINNAME_VIDEO_CAPTURE;
  s.Name = &PINNAME_VIDEO_CAPTURE;
}

// Reads the descriptors, selects the first interface found and runs the Configure and Initialize
// hooks around that selection. The first failure ends the start, and each exit frees the
// descriptor and request buffers still held.
NTSTATUS StartUsbDevice(CameraDevice* d) {
  URB urb;
  std::memset(&urb, 0, sizeof urb);
  urb.UrbHeader.Length = sizeof(_URB_CONTROL_DESCRIPTOR_REQUEST);
  urb.UrbHeader.Function = URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE;
  urb.UrbControlDescriptorRequest.DescriptorType = USB_DEVICE_DESCRIPTOR_TYPE;
  urb.UrbControlDescriptorRequest.TransferBuffer = &d->deviceDescriptor;
  urb.UrbControlDescriptorRequest.TransferBufferLength = sizeof(USB_DEVICE_DESCRIPTOR);
  NTSTATUS status = SubmitUrbSync(d, &urb);
  if (!NT_SUCCESS(status)) return status;

  // The configuration descriptor: 9 bytes first, then as long as it says, at most twice more.
  ULONG size = sizeof(USB_CONFIGURATION_DESCRIPTOR);
  USB_CONFIGURATION_DESCRIPTOR* config = nullptr;
  // With a total length of 200, round one asks for 9 bytes, sees 200 > 9 and frees the buffer;
  // round two asks for 200 and stops. If the length still grows in the third round, config ends up
  // null and the check below reports a data error.
  for (int round = 0; round < 3; ++round) {
    config = static_cast<USB_CONFIGURATION_DESCRIPTOR*>(ExAllocatePoolWithTag(NonPagedPool, size, 0x66436E51));
    if (!config) return STATUS_INSUFFICIENT_RESOURCES;
    std::memset(config, 0, size);
    urb.UrbControlDescriptorRequest.DescriptorType = USB_CONFIGURATION_DESCRIPTOR_TYPE;
    urb.UrbControlDescriptorRequest.TransferBuffer = config;
    urb.UrbControlDescriptorRequest.TransferBufferLength = size;
    status = SubmitUrbSync(d, &urb);
    ULONG got = urb.UrbControlDescriptorRequest.TransferBufferLength;
    if (!NT_SUCCESS(status) || got < sizeof(USB_CONFIGURATION_DESCRIPTOR) || config->wTotalLength <= size) break;
    size = config->wTotalLength;
    ExFreePool(config);
    config = nullptr;
  }
  if (!config) return STATUS_DEVICE_DATA_ERROR;
  if (!NT_SUCCESS(status) || config->wTotalLength > size) {
    ExFreePool(config);
    return NT_SUCCESS(status) ? STATUS_DEVICE_DATA_ERROR : status;
  }
  USB_INTERFACE_DESCRIPTOR* iface = USBD_ParseConfigurationDescriptorEx(config, config, -1, -1, -1, -1, -1);
  if (!iface) {
    ExFreePool(config);
    return STATUS_DEVICE_DATA_ERROR;
  }
  // The null entry ends the list. USBD_CreateConfigurationRequestEx sets list[0].Interface to
  // point into the request it allocates, so that pointer dies with select.
  USBD_INTERFACE_LIST_ENTRY list[2] = {{iface, nullptr}, {nullptr, nullptr}};
  URB* select = USBD_CreateConfigurationRequestEx(config, list);
  if (!select) {
    ExFreePool(config);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  // The hook gets the interface data while it is part of an unsent request, so a change made there
  // goes out with the selection.
  if (!NT_SUCCESS(d->hooks.Configure(d->lowerDevice, d, list[0].Interface))) {
    ExFreePool(select);
    ExFreePool(config);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  status = SubmitUrbSync(d, select);
  if (NT_SUCCESS(status)) {
    d->configurationHandle = select->UrbSelectConfiguration.ConfigurationHandle;
    USBD_INTERFACE_INFORMATION* info = list[0].Interface;
    if (d->interface) ExFreePool(d->interface);
    // The copy must be made before select is freed. Length covers the whole variable-length
    // structure, pipes included, which sizeof would not give.
    d->interface = static_cast<USBD_INTERFACE_INFORMATION*>(ExAllocatePoolWithTag(NonPagedPool, info->Length, 0x66496E51));
    if (!d->interface) status = STATUS_INSUFFICIENT_RESOURCES;
    else std::memcpy(d->interface, info, info->Length);
    if (d->cameraInterface) std::memcpy(d->cameraInterface, info, info->Length);
  }
  ExFreePool(select);
  if (NT_SUCCESS(status)) status = d->hooks.Initialize(d->lowerDevice, d);
  ExFreePool(config);
  if (!NT_SUCCESS(status)) return status;
  d->stream = nullptr;
  d->openCount = 0;
  // A count and limit of one let a single holder in at a time. ChangePowerState waits on it, so it
  // must be set up before a power request is served.
  KeInitializeSemaphore(&d->channelSemaphore, 1, 1);
  d->pendingReset = -1;
  d->usbError = 0;
  uint8_t hw = GetHardwareConfig(d, true);
  DbgPrint("GetHwCfg(TRUE)=%02X\n", hw);
  int variant = (hw >> 5) & 3;
  // Bits 5 and 6 hold the variant, and only the value 2 is kept: 0x40 gives 2, while 0x20 gives 1
  // and 0x60 gives 3, both stored as 0.
  gChipVariant = variant == 2 ? 2 : 0;
  SelectFormatList(gChipVariant);
  return STATUS_SUCCESS;
}

NTSTATUS InitializeDevice(HW_STREAM_REQUEST_BLOCK* srb) {
  PORT_CONFIGURATION_INFORMATION* cfg = srb->CommandData.ConfigInfo;
  auto* d = static_cast<CameraDevice*>(cfg->HwDeviceExtension);
  d->usbError = 0;
  d->cameraStreaming = 0;
  if (cfg->NumberOfAccessRanges > 0) return STATUS_NO_SUCH_DEVICE;
  cfg->ClassDeviceObject->Flags &= ~ULONG(DO_DEVICE_INITIALIZING);
  cfg->ClassDeviceObject->Flags |= DO_POWER_PAGABLE | DO_DIRECT_IO;
  d->lowerDevice = cfg->PhysicalDeviceObject;
  d->classDevice = cfg->ClassDeviceObject;
  // StartUsbDevice calls through these hooks and passes them lowerDevice, so both are set before
  // it runs.
  d->hooks = kCameraHooks;
  d->stream = nullptr;
  d->powerState = PowerDeviceD0;
  d->deviceState = 1;
  SetupCameraLocks(d);
  BuildKeyName(d);
  ReadSettings(d);
  BuildPropertyTables(d);
  NTSTATUS status = StartUsbDevice(d);
  if (!NT_SUCCESS(status)) {
    d->deviceState = 0;
    return status;
  }
  cfg->StreamDescriptorSize = sizeof(HW_STREAM_DESCRIPTOR);
  InitializeListHead(&d->controlQueue);
  KeInitializeSpinLock(&d->controlLock);
  d->controlBusy = false;
  // 1 marks a start in progress, 2 a finished one and 0 a failed start or an uninitialized device.
  d->deviceState = 2;
  // Buffers that already exist are kept. A failed allocation leaves the pointer null and does not
  // fail the start, so users of these buffers must test for null.
  if (!d->bayerPlane) d->bayerPlane = static_cast<uint8_t*>(ExAllocatePoolWithTag(PagedPool, kPlaneBytes, 0x79614251));
  if (!d->scaleBuffer) d->scaleBuffer = static_cast<uint8_t*>(ExAllocatePoolWithTag(PagedPool, kScaleBytes, 0x63536E51));
  // The register batch has a buffer of its own, so that frames and a batch never overwrite each other.
  if (!d->batch) d->batch = static_cast<uint8_t*>(ExAllocatePoolWithTag(PagedPool, kBatchPairs * 2, 0x74426E51));
  if (d->bayerPlane) std::memset(d->bayerPlane, 0, kPlaneBytes);
  d->batchPairs = 0;
  return STATUS_SUCCESS;
}

// Works through the addresses of the pointers so that each is nulled once freed; a second call
// then frees nothing, and the next initialization allocates afresh.
void FreeBuffers(CameraDevice* d) {
  for (uint8_t** p : {&d->bayerPlane, &d->scaleBuffer, &d->batch, &d->download})
    if (*p) {
      ExFreePool(*p);
      *p = nullptr;
    }
  d->downloadSize = 0;
}

NTSTATUS UninitializeDevice(CameraDevice* d) {
  // The camera no longer streams, so a late re-arm polls nothing.
  d->cameraStreaming = 0;
  if (CaptureStream* s = d->stream) {
    if (s->streaming) StopStreaming(d, s);
    if (s->channelStarted) ChannelStop(d, s);
  }
  d->deviceState = 0;
  NTSTATUS status = STATUS_SUCCESS;
  if (d->openCount == 0) status = UninitializeUsb(d);
  FreeBuffers(d);
  return status;
}

// Only a direct move between D0 and D3 runs a hook; other valid changes, such as D0 to D1, are
// just recorded. An invalid state leaves powerState as it was.
NTSTATUS ChangePowerState(CameraDevice* d, DEVICE_POWER_STATE state) {
  KeWaitForSingleObject(&d->channelSemaphore, Executive, KernelMode, 0, nullptr);
  NTSTATUS status = STATUS_SUCCESS;
  if (state == PowerDeviceD0 && d->powerState == PowerDeviceD3) d->hooks.RestoreState(d->lowerDevice, d);
  else if (state == PowerDeviceD3 && d->powerState == PowerDeviceD0) d->hooks.SaveState(d->lowerDevice, d);
  else if (state != PowerDeviceD0 && state != PowerDeviceD1 && state != PowerDeviceD2 && state != PowerDeviceD3)
    status = STATUS_INVALID_PARAMETER;
  if (NT_SUCCESS(status)) d->powerState = state;
  // Each path after the wait reaches this release; an early return in between would block the next
  // waiter for good.
  KeReleaseSemaphore(&d->channelSemaphore, 0, 1, 0);
  return status;
}

NTSTATUS SurpriseRemoval(CameraDevice* d) {
  // Goes on only where WDM 1.10 is present but 1.20 is not, as on Windows 2000; elsewhere the
  // request is reported as not implemented.
  if (IoIsWdmVersionAvailable(1, 0x20) || !IoIsWdmVersionAvailable(1, 0x10)) return STATUS_NOT_IMPLEMENTED;
  if (d->stream && d->stream->streaming) StopStreaming(d, d->stream);
  return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS DriverEntry(DRIVER_OBJECT* driver, void* registryPath) {
  HW_INITIALIZATION_DATA init;
  std::memset(&init, 0, sizeof init);
  init.HwInitializationDataSize = sizeof init;
  init.HwReceivePacket = HandleAdapterRequest;
  init.HwCancelPacket = CancelPacket;
  init.HwRequestTimeoutHandler = RequestTimeout;
  init.DeviceExtensionSize = sizeof(CameraDevice);
  init.PerRequestExtensionSize = sizeof(ReadRequest);
  init.PerStreamExtensionSize = sizeof(CaptureStream);
  init.BufferAlignment = 3;
  // With this set the class no longer serializes calls into the driver, so requests can overlap
  // and shared state needs the driver's own locking.
  init.TurnOffSynchronization = 1;
  return StreamClassRegisterAdapter(driver, registryPath, &init);
}

void HandleAdapterRequest(HW_STREAM_REQUEST_BLOCK* srb) {
  auto* d = static_cast<CameraDevice*>(srb->HwDeviceExtension);
  NTSTATUS status = STATUS_NOT_IMPLEMENTED;
  switch (srb->Command) {
    case SRB_GET_STREAM_INFO:
      if (srb->NumberOfBytesToTransfer >= sizeof(HW_STREAM_DESCRIPTOR)) {
        FillStreamInfo(d, srb->CommandData.StreamBuffer);
        status = STATUS_SUCCESS;
      } else {
        status = STATUS_BUFFER_TOO_SMALL;
      }
      break;
    case SRB_OPEN_STREAM:
      status = OpenStream(d, srb);
      break;
    case SRB_CLOSE_STREAM:
      status = CloseStream(d, srb);
      break;
    case SRB_GET_DEVICE_PROPERTY:
    case SRB_SET_DEVICE_PROPERTY:
      status = DeviceProperty(d, srb, srb->Command == SRB_SET_DEVICE_PROPERTY);
      break;
    case SRB_GET_DATA_INTERSECTION: {
      ULONG bytes = 0;
      status = IntersectFormat(srb->CommandData.IntersectInfo, &bytes);
      srb->ActualBytesTransferred = bytes;
      break;
    }
    case SRB_INITIALIZE_DEVICE:
      status = InitializeDevice(srb);
      break;
    case SRB_CHANGE_POWER_STATE:
      status = ChangePowerState(d, srb->CommandData.DeviceState);
      break;
    case SRB_UNINITIALIZE_DEVICE:
      status = UninitializeDevice(d);
      break;
    case SRB_PAGING_OUT_DRIVER:
      status = STATUS_SUCCESS;
      break;
    case SRB_SURPRISE_REMOVAL:
      status = SurpriseRemoval(d);
      break;
    default:
      break;
  }
  // The status must be stored first: after the notification the block belongs to the class again
  // and may be reused.
  srb->Status = status;
  StreamClassDeviceNotification(DeviceRequestComplete, d, srb);
}

}  // namespace qn7310c
