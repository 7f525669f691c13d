// USB descriptors, request blocks (URBs), port requests and the USBD helper functions.
#pragma once
#include "platform/kernel/Kernel.h"

#pragma pack(push, 1)
// Byte packing lets this struct and the ones below overlay raw descriptor bytes, so field order
// and widths must stay as they are.
struct USB_DEVICE_DESCRIPTOR {
  UCHAR bLength, bDescriptorType;
  USHORT bcdUSB;
  UCHAR bDeviceClass, bDeviceSubClass, bDeviceProtocol, bMaxPacketSize0;
  USHORT idVendor, idProduct, bcdDevice;
  UCHAR iManufacturer, iProduct, iSerialNumber, bNumConfigurations;
};
// wTotalLength covers this header plus the descriptors that follow it, and it is the bound the
// parser walks to. Packing matters here: the fields add up to 9 bytes, which default alignment
// would pad to 10.
struct USB_CONFIGURATION_DESCRIPTOR {
  UCHAR bLength, bDescriptorType;
  USHORT wTotalLength;
  UCHAR bNumInterfaces, bConfigurationValue, iConfiguration, bmAttributes, MaxPower;
};
struct USB_INTERFACE_DESCRIPTOR {
  UCHAR bLength, bDescriptorType, bInterfaceNumber, bAlternateSetting, bNumEndpoints;
  UCHAR bInterfaceClass, bInterfaceSubClass, bInterfaceProtocol, iInterface;
};
// Packed size is 7 bytes; default alignment would make it 8, and an array step or sizeof check
// would no longer match the descriptor's bytes.
struct USB_ENDPOINT_DESCRIPTOR {
  UCHAR bLength, bDescriptorType, bEndpointAddress, bmAttributes;
  USHORT wMaxPacketSize;
  UCHAR bInterval;
};
#pragma pack(pop)
static_assert(sizeof(USB_DEVICE_DESCRIPTOR) == 18, "device descriptor");
static_assert(sizeof(USB_CONFIGURATION_DESCRIPTOR) == 9, "configuration descriptor");

#define USB_DEVICE_DESCRIPTOR_TYPE 0x01
#define USB_CONFIGURATION_DESCRIPTOR_TYPE 0x02
#define USB_INTERFACE_DESCRIPTOR_TYPE 0x04
#define USB_ENDPOINT_DESCRIPTOR_TYPE 0x05

typedef LONG_K USBD_STATUS;
// Success is purely a sign test. With a 32-bit LONG_K, codes whose top bit is set come out
// negative, so 0x80000300 counts as a failure just as 0xC0000004 does.
#define USBD_SUCCESS(s) ((LONG_K)(s) >= 0)
#define USBD_STATUS_SUCCESS ((USBD_STATUS)0x00000000)
#define USBD_STATUS_STALL_PID ((USBD_STATUS)0xC0000004)
#define USBD_STATUS_DEVICE_GONE ((USBD_STATUS)0xC0007000)
#define USBD_STATUS_CANCELED ((USBD_STATUS)0xC0010000)
#define USBD_STATUS_INVALID_PARAMETER ((USBD_STATUS)0x80000300)
#define USBD_STATUS_INVALID_PIPE_HANDLE ((USBD_STATUS)0x80000600)
#define USBD_STATUS_ENDPOINT_HALTED ((USBD_STATUS)0xC0000030)

#define URB_FUNCTION_SELECT_CONFIGURATION 0x0000
#define URB_FUNCTION_ABORT_PIPE 0x0002
#define URB_FUNCTION_BULK_OR_INTERRUPT_TRANSFER 0x0009
#define URB_FUNCTION_GET_DESCRIPTOR_FROM_DEVICE 0x000B
#define URB_FUNCTION_SYNC_RESET_PIPE_AND_CLEAR_STALL 0x0030

// Bits for TransferFlags, combined with OR: a read that may end early carries 3. Without the first
// bit the transfer goes out to the device.
#define USBD_TRANSFER_DIRECTION_IN 0x00000001
#define USBD_SHORT_TRANSFER_OK 0x00000002

#define IOCTL_INTERNAL_USB_SUBMIT_URB 0x00220003
#define IOCTL_INTERNAL_USB_RESET_PORT 0x00220007
#define IOCTL_INTERNAL_USB_GET_PORT_STATUS 0x00220013
#define IOCTL_INTERNAL_USB_ENABLE_PORT 0x00220017

// Independent bits, so test each with AND; a port that is both connected and enabled reads 3.
#define USBD_PORT_ENABLED 0x00000001
#define USBD_PORT_CONNECTED 0x00000002

// The order matches the transfer-type values in the low two bits of an endpoint descriptor's
// bmAttributes (bulk is 2), so don't reorder or insert entries.
enum USBD_PIPE_TYPE { UsbdPipeTypeControl = 0, UsbdPipeTypeIsochronous, UsbdPipeTypeBulk, UsbdPipeTypeInterrupt };
typedef void* USBD_PIPE_HANDLE;
typedef void* USBD_CONFIGURATION_HANDLE;
typedef void* USBD_INTERFACE_HANDLE;

// USBD_CreateConfigurationRequestEx presets only MaximumTransferSize and leaves the other fields
// zero. PipeHandle is the value that later transfer and pipe requests carry.
struct USBD_PIPE_INFORMATION {
  USHORT MaximumPacketSize;
  UCHAR EndpointAddress;
  UCHAR Interval;
  USBD_PIPE_TYPE PipeType;
  USBD_PIPE_HANDLE PipeHandle;
  ULONG MaximumTransferSize;
  ULONG PipeFlags;
};

// Variable length: Pipes really holds NumberOfPipes elements, and Length is the byte distance to
// the next record when several interfaces follow each other in one URB.
struct USBD_INTERFACE_INFORMATION {
  USHORT Length;
  UCHAR InterfaceNumber;
  UCHAR AlternateSetting;
  UCHAR Class, SubClass, Protocol, Reserved;
  USBD_INTERFACE_HANDLE InterfaceHandle;
  ULONG NumberOfPipes;
  USBD_PIPE_INFORMATION Pipes[1];
};
// Zero pipes count as one, so the result never drops below the declared struct. With 8-byte
// pointers and a 4-byte ULONG, three pipes give 24 + 3 * 24 = 96 bytes, and none gives 48.
inline size_t InterfaceInformationSize(ULONG pipes) {
  return offsetof(USBD_INTERFACE_INFORMATION, Pipes) + sizeof(USBD_PIPE_INFORMATION) * (pipes ? pipes : 1);
}

// The caller fills in InterfaceDescriptor and the request builder sets Interface. That pointer
// aims into the URB, so it dies when the URB is freed.
struct USBD_INTERFACE_LIST_ENTRY {
  USB_INTERFACE_DESCRIPTOR* InterfaceDescriptor;
  USBD_INTERFACE_INFORMATION* Interface;
};

// Stays the first member of each request struct, so Function and Length can be read through
// URB::UrbHeader before the request kind is known.
struct _URB_HEADER {
  USHORT Length;
  USHORT Function;
  USBD_STATUS Status;
  void* UsbdDeviceHandle;
  ULONG UsbdFlags;
};

struct _URB_CONTROL_DESCRIPTOR_REQUEST {
  _URB_HEADER Hdr;
  ULONG TransferBufferLength;
  void* TransferBuffer;
  void* TransferBufferMDL;
  UCHAR Index;
  UCHAR DescriptorType;
  USHORT LanguageId;
};

// Interface must remain last, because its extra pipes and any further interface records run on
// past the end of the struct.
struct _URB_SELECT_CONFIGURATION {
  _URB_HEADER Hdr;
  USB_CONFIGURATION_DESCRIPTOR* ConfigurationDescriptor;
  USBD_CONFIGURATION_HANDLE ConfigurationHandle;
  USBD_INTERFACE_INFORMATION Interface;  // variable length
};

struct _URB_BULK_OR_INTERRUPT_TRANSFER {
  _URB_HEADER Hdr;
  USBD_PIPE_HANDLE PipeHandle;
  ULONG TransferFlags;
  ULONG TransferBufferLength;
  void* TransferBuffer;
  void* TransferBufferMDL;
  void* UrbLink;
};

struct _URB_PIPE_REQUEST {
  _URB_HEADER Hdr;
  USBD_PIPE_HANDLE PipeHandle;
  ULONG Reserved;
};

// UrbHeader.Function tells which member is valid. A configuration request can be larger than
// sizeof(URB), so copying the union by value would cut off its tail.
union URB {
  _URB_HEADER UrbHeader;
  _URB_CONTROL_DESCRIPTOR_REQUEST UrbControlDescriptorRequest;
  _URB_SELECT_CONFIGURATION UrbSelectConfiguration;
  _URB_BULK_OR_INTERRUPT_TRANSFER UrbBulkOrInterruptTransfer;
  _URB_PIPE_REQUEST UrbPipeRequest;
};

// The first interface descriptor matching the given values (-1 = any), walking only whole
// descriptors inside wTotalLength; null when none.
USB_INTERFACE_DESCRIPTOR* USBD_ParseConfigurationDescriptorEx(USB_CONFIGURATION_DESCRIPTOR* config, void* start,
                                                              LONG_K number, LONG_K alternate, LONG_K cls,
                                                              LONG_K subClass, LONG_K protocol);
// A select-configuration URB from non-paged pool for the interfaces of the list (ended by a null
// descriptor); each entry's Interface points into the URB. Null when the pool is exhausted.
URB* USBD_CreateConfigurationRequestEx(USB_CONFIGURATION_DESCRIPTOR* config, USBD_INTERFACE_LIST_ENTRY* list);
