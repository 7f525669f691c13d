// The stream class: the minidriver interface (registration, request blocks, notifications,
// master clock) and the class side that a capture client drives, with request accounting:
// every request must complete exactly once, read time-outs are counted down once a second.
#pragma once
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/kernel/Irp.h"
#include "platform/kernel/KsTypes.h"
#include "platform/kernel/Timer.h"

// Numbering runs on from the two values set by hand: SRB_READ_DATA is 1, so SRB_SET_STREAM_STATE
// is 4 and SRB_END_FLUSH is 17. A command inserted in the middle renumbers those after it, up to
// the next explicit value, and breaks code built against the old numbers.
enum SRB_COMMAND {
  SRB_READ_DATA = 1,
  SRB_WRITE_DATA,
  SRB_GET_STREAM_STATE,
  SRB_SET_STREAM_STATE,
  SRB_SET_STREAM_PROPERTY,
  SRB_GET_STREAM_PROPERTY,
  SRB_OPEN_MASTER_CLOCK,
  SRB_INDICATE_MASTER_CLOCK,
  SRB_UNKNOWN_STREAM_COMMAND,
  SRB_SET_STREAM_RATE,
  SRB_PROPOSE_DATA_FORMAT,
  SRB_CLOSE_MASTER_CLOCK,
  SRB_PROPOSE_STREAM_RATE,
  SRB_SET_DATA_FORMAT,
  SRB_GET_DATA_FORMAT,
  SRB_BEGIN_FLUSH,
  SRB_END_FLUSH,
  SRB_GET_STREAM_INFO = 0x100,
  SRB_OPEN_STREAM,
  SRB_CLOSE_STREAM,
  SRB_OPEN_DEVICE_INSTANCE,
  SRB_CLOSE_DEVICE_INSTANCE,
  SRB_GET_DEVICE_PROPERTY,
  SRB_SET_DEVICE_PROPERTY,
  SRB_INITIALIZE_DEVICE,
  SRB_CHANGE_POWER_STATE,
  SRB_UNINITIALIZE_DEVICE,
  SRB_UNKNOWN_DEVICE_COMMAND,
  SRB_PAGING_OUT_DRIVER,
  SRB_GET_DATA_INTERSECTION,
  SRB_INITIALIZATION_COMPLETE,
  SRB_SURPRISE_REMOVAL,
};

// Zero is PowerDeviceUnspecified, so a zeroed request block does not read as full power; D0 is 1
// and D3 is 4. PowerDeviceMaximum (5) is a bound, not a state to send.
enum DEVICE_POWER_STATE {
  PowerDeviceUnspecified = 0,
  PowerDeviceD0,
  PowerDeviceD1,
  PowerDeviceD2,
  PowerDeviceD3,
  PowerDeviceMaximum
};

enum KSPIN_DATAFLOW { KSPIN_DATAFLOW_IN = 1, KSPIN_DATAFLOW_OUT = 2 };

struct HW_STREAM_REQUEST_BLOCK;
struct HW_STREAM_OBJECT;
typedef void (*PHW_RECEIVE_DEVICE_SRB)(HW_STREAM_REQUEST_BLOCK* srb);
typedef void (*PHW_CANCEL_SRB)(HW_STREAM_REQUEST_BLOCK* srb);
typedef void (*PHW_REQUEST_TIMEOUT_HANDLER)(HW_STREAM_REQUEST_BLOCK* srb);
typedef void (*PHW_RECEIVE_STREAM_SRB)(HW_STREAM_REQUEST_BLOCK* srb);

struct HW_INITIALIZATION_DATA {
  ULONG HwInitializationDataSize;
  void* HwInterrupt;
  PHW_RECEIVE_DEVICE_SRB HwReceivePacket;
  PHW_CANCEL_SRB HwCancelPacket;
  PHW_REQUEST_TIMEOUT_HANDLER HwRequestTimeoutHandler;
  ULONG DeviceExtensionSize;
  ULONG PerRequestExtensionSize;
  ULONG PerStreamExtensionSize;
  ULONG FilterInstanceExtensionSize;
  BOOLEAN BusMasterDMA;
  BOOLEAN Dma24BitAddresses;
  ULONG BufferAlignment;
  BOOLEAN TurnOffSynchronization;
  ULONG DmaBufferSize;
};

struct PORT_CONFIGURATION_INFORMATION {
  ULONG SizeOfThisPacket;
  void* HwDeviceExtension;
  DEVICE_OBJECT* ClassDeviceObject;
  DEVICE_OBJECT* PhysicalDeviceObject;
  DEVICE_OBJECT* RealPhysicalDeviceObject;
  ULONG NumberOfAccessRanges;
  ULONG StreamDescriptorSize;
};

struct KSPROPERTY_ITEM {
  ULONG PropertyId;
  BOOLEAN GetSupported;
  ULONG MinProperty;
  ULONG MinData;
  BOOLEAN SetSupported;
  const KSPROPERTY_VALUES* Values;
};

// The array has no terminator: PropertiesCount must match the items behind PropertyItem, or a
// search runs past the end or misses entries.
struct KSPROPERTY_SET {
  const GUID* Set;
  ULONG PropertiesCount;
  const KSPROPERTY_ITEM* PropertyItem;
};

struct KSTOPOLOGY {
  ULONG CategoriesCount;
  const GUID* Categories;
  ULONG TopologyNodesCount;
  const GUID* TopologyNodes;
  ULONG TopologyConnectionsCount;
  const void* TopologyConnections;
};

struct HW_STREAM_HEADER {
  ULONG NumberOfStreams;
  ULONG SizeOfHwStreamInformation;
  ULONG NumDevPropArrayEntries;
  const KSPROPERTY_SET* DevicePropertiesArray;
  ULONG NumDevEventArrayEntries;
  const void* DeviceEventsArray;
  const KSTOPOLOGY* Topology;
  ULONG NumDevMethodArrayEntries;
  const void* DeviceMethodsArray;
};

struct HW_STREAM_INFORMATION {
  ULONG NumberOfPossibleInstances;
  KSPIN_DATAFLOW DataFlow;
  BOOLEAN DataAccessible;
  ULONG NumberOfFormatArrayEntries;
  KSDATAFORMAT* const* StreamFormatsArray;
  void* ClassReserved[4];
  ULONG NumStreamPropArrayEntries;
  const KSPROPERTY_SET* StreamPropertiesArray;
  ULONG NumStreamEventArrayEntries;
  const void* StreamEventsArray;
  const GUID* Category;
  const GUID* Name;
  ULONG MediumsCount;
  const void* Mediums;
  BOOLEAN BridgeStream;
};

// The struct has room for one stream entry. Further HW_STREAM_INFORMATION entries follow directly
// behind StreamInfo, so a buffer for three streams needs the header plus three entries, not sizeof
// this type.
struct HW_STREAM_DESCRIPTOR {
  HW_STREAM_HEADER StreamHeader;
  HW_STREAM_INFORMATION StreamInfo;
};

struct STREAM_PROPERTY_DESCRIPTOR {
  KSPROPERTY* Property;
  ULONG PropertySetID;
  void* PropertyInfo;
  ULONG PropertyInputSize;
  ULONG PropertyOutputSize;
};

struct STREAM_DATA_INTERSECT_INFO {
  ULONG StreamNumber;
  KSDATARANGE* DataRange;
  void* DataFormatBuffer;
  ULONG SizeOfDataFormatBuffer;
};

struct HW_TIME_CONTEXT {
  void* HwDeviceExtension;
  HW_STREAM_OBJECT* HwStreamObject;
  ULONG Function;
  ULONGLONG Time;
  ULONGLONG SystemTime;
};
#define TIME_GET_STREAM_TIME 1

struct HW_CLOCK_OBJECT {
  void* HwClockFunction;
  ULONG ClockSupportFlags;
};

struct HW_STREAM_OBJECT {
  ULONG SizeOfThisPacket;
  ULONG StreamNumber;
  void* HwStreamExtension;
  PHW_RECEIVE_STREAM_SRB ReceiveDataPacket;
  PHW_RECEIVE_STREAM_SRB ReceiveControlPacket;
  HW_CLOCK_OBJECT HwClockObject;
  BOOLEAN Dma;
  BOOLEAN Pio;
  void* HwDeviceExtension;
  ULONG StreamHeaderMediaSpecific;
  ULONG StreamHeaderWorkspace;
  BOOLEAN Allocator;
};

struct HW_STREAM_REQUEST_BLOCK {
  ULONG SizeOfThisPacket;
  SRB_COMMAND Command;
  NTSTATUS Status;
  HW_STREAM_OBJECT* StreamObject;
  void* HwDeviceExtension;
  void* SRBExtension;
  // Command decides which member is valid: SRB_SET_STREAM_STATE carries StreamState by value,
  // while SRB_READ_DATA uses the pointer DataBufferArray with its count in NumberOfBuffers. The
  // members overlap, so reading another one yields the same bytes under a wrong type.
  union {
    KSSTREAM_HEADER* DataBufferArray;
    HW_STREAM_DESCRIPTOR* StreamBuffer;
    KSSTATE StreamState;
    STREAM_PROPERTY_DESCRIPTOR* PropertyInfo;
    KSDATAFORMAT* OpenFormat;
    PORT_CONFIGURATION_INFORMATION* ConfigInfo;
    HANDLE_K MasterClockHandle;
    DEVICE_POWER_STATE DeviceState;
    STREAM_DATA_INTERSECT_INFO* IntersectInfo;
  } CommandData;
  ULONG NumberOfBuffers;
  ULONG TimeoutCounter;
  ULONG TimeoutOriginal;
  ULONG ActualBytesTransferred;
  ULONG Flags;
  ULONG NumberOfBytesToTransfer;
};

enum STREAM_MINIDRIVER_DEVICE_NOTIFICATION_TYPE { ReadyForNextDeviceRequest = 0, DeviceRequestComplete = 1 };
enum STREAM_MINIDRIVER_STREAM_NOTIFICATION_TYPE {
  ReadyForNextStreamDataRequest = 0,
  ReadyForNextStreamControlRequest = 1,
  StreamRequestComplete = 3
};

NTSTATUS StreamClassRegisterAdapter(void* driverObject, void* registryPath, HW_INITIALIZATION_DATA* data);
void StreamClassDeviceNotification(STREAM_MINIDRIVER_DEVICE_NOTIFICATION_TYPE type, void* hwDeviceExtension,
                                   HW_STREAM_REQUEST_BLOCK* srb);
void StreamClassStreamNotification(STREAM_MINIDRIVER_STREAM_NOTIFICATION_TYPE type, HW_STREAM_OBJECT* stream,
                                   HW_STREAM_REQUEST_BLOCK* srb);
void StreamClassQueryMasterClockSync(HANDLE_K clock, HW_TIME_CONTEXT* context);

namespace qnk {

// One request block with the memory that travels with it.
struct StreamRequest {
  // A completion brings back only this block's address, and requests_ is keyed by it to find the
  // owning StreamRequest. The object must therefore stay in place while the request is out, so
  // pass it by shared_ptr and do not send a copy.
  HW_STREAM_REQUEST_BLOCK srb{};
  std::vector<unsigned char> extension;
  std::vector<unsigned char> header;  // KSSTREAM_HEADER and the media-specific part behind it
  // CommandData holds only pointers to structures like these, so the request owns them itself:
  // they have to outlive the function that submitted the request, which may return before it
  // completes.
  KSPROPERTY property{};
  STREAM_PROPERTY_DESCRIPTOR propertyDescriptor{};
  STREAM_DATA_INTERSECT_INFO intersect{};
  PORT_CONFIGURATION_INFORMATION config{};
  KEVENT done{};
  // A count instead of a flag: 1 is the normal end, while 2 reveals a second completion that a
  // flag would hide.
  int completions = 0;
  bool isStreamRequest = false;

  KSSTREAM_HEADER* streamHeader() { return reinterpret_cast<KSSTREAM_HEADER*>(header.data()); }
  // Valid only when header holds at least sizeof(KSSTREAM_HEADER) + sizeof(KS_FRAME_INFO) bytes;
  // nothing is checked here. Resizing the vector can move its bytes, which ends the pointers from
  // both accessors.
  KS_FRAME_INFO* frameInfo() { return reinterpret_cast<KS_FRAME_INFO*>(header.data() + sizeof(KSSTREAM_HEADER)); }
  bool completed();
  NTSTATUS status() const { return srb.Status; }
};

// Drives one device with at most one open stream, since there is a single stream_ member. The
// order is registerAdapter, initializeDevice, openStream, setState, then submitRead and wait;
// shutting down goes back through closeStream and uninitializeDevice. The minidriver answers
// through the global notification functions, which lead to complete().
class StreamClass {
 public:
  static StreamClass& get();

  void registerAdapter(const HW_INITIALIZATION_DATA& data);
  bool adapterRegistered() const { return registered_; }
  const HW_INITIALIZATION_DATA& registration() const { return init_; }

  // Device requests wait for their completion; the status is the request's.
  NTSTATUS initializeDevice(DEVICE_OBJECT* physicalDevice, ULONG accessRanges = 0);
  NTSTATUS uninitializeDevice();
  NTSTATUS changePowerState(DEVICE_POWER_STATE state);
  NTSTATUS surpriseRemoval();
  NTSTATUS deviceCommand(SRB_COMMAND command);
  NTSTATUS getDeviceProperty(const GUID& set, ULONG id, void* buffer, ULONG size, ULONG* returned);
  NTSTATUS setDeviceProperty(const GUID& set, ULONG id, void* buffer, ULONG size);
  NTSTATUS dataIntersection(ULONG stream, const void* range, void* out, ULONG size, ULONG* returned);
  const HW_STREAM_DESCRIPTOR* streamDescriptor() const;
  void* deviceExtension() const { return deviceExtension_; }
  DEVICE_OBJECT* classDevice() { return &classDevice_; }

  NTSTATUS openStream(const KS_DATAFORMAT_VIDEOINFOHEADER& format);
  NTSTATUS closeStream();
  NTSTATUS setState(KSSTATE state);
  NTSTATUS getState(KSSTATE* state);
  NTSTATUS formatRequest(SRB_COMMAND command, const KS_DATAFORMAT_VIDEOINFOHEADER* format);
  NTSTATUS getStreamProperty(const GUID& set, ULONG id, void* buffer, ULONG size, ULONG* returned);
  NTSTATUS indicateMasterClock(bool present);
  NTSTATUS streamControl(SRB_COMMAND command);
  // 10,000,000 units are one second; a caller counting in milliseconds multiplies by 10,000.
  void setMasterClockTime(LONGLONG time100ns);
  LONGLONG masterClockTime();
  // The address is the same for every opening, because stream_ is a member, so a pointer kept
  // across closeStream cannot be told apart from the next stream's. Ask again after each open.
  HW_STREAM_OBJECT* streamObject() { return streamOpen_ ? &stream_ : nullptr; }

  // The buffer stays the caller's and must live until the request has completed, not merely until
  // this call returns.
  std::shared_ptr<StreamRequest> submitRead(void* buffer, ULONG frameExtent);
  std::shared_ptr<StreamRequest> submitData(SRB_COMMAND command);
  // Waits up to timeoutMs of kernel time; true when the request completed.
  bool wait(StreamRequest& request, LONGLONG timeoutMs);
  void cancel(StreamRequest& request);

  int pendingRequests();
  int requestTimeouts();
  void forgetCompletedRequests();
  // Completion of a request this class sent (called through the notifications).
  void complete(HW_STREAM_REQUEST_BLOCK* srb);

 private:
  StreamClass() = default;
  std::shared_ptr<StreamRequest> newRequest(SRB_COMMAND command, bool streamRequest);
  NTSTATUS sendDevice(const std::shared_ptr<StreamRequest>& request);
  NTSTATUS sendControl(const std::shared_ptr<StreamRequest>& request);
  // Static because PKDEFERRED_ROUTINE is a plain function pointer; context is the way to hand over
  // the object. It runs at DISPATCH_LEVEL on the DPC thread, so nothing it reaches may wait on
  // kernel objects.
  static void TickDpc(KDPC*, void* context, void*, void*);
  void tick();

  HW_INITIALIZATION_DATA init_{};
  bool registered_ = false;
  DEVICE_OBJECT classDevice_{};
  void* deviceExtension_ = nullptr;
  std::vector<unsigned char> descriptor_;
  HW_STREAM_OBJECT stream_{};
  void* streamExtension_ = nullptr;
  bool streamOpen_ = false;
  bool freeDeviceAtClose_ = false;
  // A minidriver may complete a request inside the very call that delivers it, which brings
  // control back into complete() on the same thread. As std::mutex is not recursive, do not hold
  // it across a call into the minidriver.
  std::mutex mutex_;
  // Shared ownership keeps a listed request alive even if the submitter drops its pointer while
  // the minidriver still holds the raw block.
  std::unordered_map<HW_STREAM_REQUEST_BLOCK*, std::shared_ptr<StreamRequest>> requests_;
  int timeouts_ = 0;
  LONGLONG clockTime_ = 0;
  // The timer list links this object by its address, so it must neither move nor be destroyed
  // while the timer is set.
  KTIMER tickTimer_{};
  KDPC tickDpc_{};
  bool ticking_ = false;
};

}  // namespace qnk
