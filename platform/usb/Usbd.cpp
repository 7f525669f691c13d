/*
 * Finds interface descriptors inside a configuration descriptor and builds the request that
 * selects a configuration. A caller typically puts the descriptors found by the parser into a
 * list, ends it with a null entry and hands it to the builder. The builder sizes the URB in one
 * pass over that list and fills it in a second. No state is kept between calls.
 */
#include <algorithm>
#include <cstring>

#include "platform/usb/UsbTypes.h"

USB_INTERFACE_DESCRIPTOR* USBD_ParseConfigurationDescriptorEx(USB_CONFIGURATION_DESCRIPTOR* config, void* start,
                                                              LONG_K number, LONG_K alternate, LONG_K cls,
                                                              LONG_K subClass, LONG_K protocol) {
  if (!config) return nullptr;
  auto* base = reinterpret_cast<UCHAR*>(config);
  size_t total = config->wTotalLength;
  // The search includes the descriptor at start, so to continue after a hit pass the hit plus its
  // bLength.
  size_t offset = start ? size_t(static_cast<UCHAR*>(start) - base) : 0;
  // Two bytes must remain, as the length and type are read before the length is checked.
  while (offset + 2 <= total) {
    UCHAR length = base[offset];
    // A zero length would also keep the loop on the same offset forever.
    if (length < 2 || offset + length > total) return nullptr;  // malformed: stop, do not trust it
    if (base[offset + 1] == USB_INTERFACE_DESCRIPTOR_TYPE && length >= sizeof(USB_INTERFACE_DESCRIPTOR)) {
      auto* d = reinterpret_cast<USB_INTERFACE_DESCRIPTOR*>(base + offset);
      if ((number == -1 || d->bInterfaceNumber == number) && (alternate == -1 || d->bAlternateSetting == alternate) &&
          (cls == -1 || d->bInterfaceClass == cls) && (subClass == -1 || d->bInterfaceSubClass == subClass) &&
          (protocol == -1 || d->bInterfaceProtocol == protocol))
        return d;
    }
    offset += length;
  }
  return nullptr;
}

URB* USBD_CreateConfigurationRequestEx(USB_CONFIGURATION_DESCRIPTOR* config, USBD_INTERFACE_LIST_ENTRY* list) {
  size_t size = offsetof(_URB_SELECT_CONFIGURATION, Interface);
  for (auto* e = list; e->InterfaceDescriptor; ++e) size += InterfaceInformationSize(e->InterfaceDescriptor->bNumEndpoints);
  // An empty list would otherwise allocate less than the declared struct.
  size = std::max(size, sizeof(_URB_SELECT_CONFIGURATION));
  auto* urb = static_cast<URB*>(ExAllocatePoolWithTag(NonPagedPool, size, 0x20425255));
  if (!urb) return nullptr;
  // Handles, pipe types and addresses thus start out as zero.
  std::memset(urb, 0, size);
  urb->UrbHeader.Length = static_cast<USHORT>(size);
  urb->UrbHeader.Function = URB_FUNCTION_SELECT_CONFIGURATION;
  urb->UrbSelectConfiguration.ConfigurationDescriptor = config;
  auto* info = &urb->UrbSelectConfiguration.Interface;
  for (auto* e = list; e->InterfaceDescriptor; ++e) {
    ULONG pipes = e->InterfaceDescriptor->bNumEndpoints;
    info->Length = static_cast<USHORT>(InterfaceInformationSize(pipes));
    info->InterfaceNumber = e->InterfaceDescriptor->bInterfaceNumber;
    info->AlternateSetting = e->InterfaceDescriptor->bAlternateSetting;
    info->NumberOfPipes = pipes;
    for (ULONG i = 0; i < pipes; ++i) info->Pipes[i].MaximumTransferSize = 4096;
    e->Interface = info;
    // Steps by the same size the first pass added up, which keeps the last record inside the
    // allocation.
    info = reinterpret_cast<USBD_INTERFACE_INFORMATION*>(reinterpret_cast<UCHAR*>(info) + info->Length);
  }
  return urb;
}
