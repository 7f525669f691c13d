// qn7310c: the records of the camera driver (device, stream, reads, transfer slots, settings,
// pipeline parameters) and the functions its parts call on each other.
#pragma once
#include "driver/framedecoder/FrameDecoder.h"
#include "platform/kernel/Kernel.h"
#include "platform/usb/UsbTypes.h"

namespace qn7310c {

constexpr int kSlots = 16;
constexpr ULONG kSlotBufferBytes = 65536;
constexpr ULONG kPlaneBytes = 307200;
constexpr ULONG kScaleBytes = 921600;
constexpr ULONG kRawFrameBytes = 307840;
constexpr ULONG kBatchPairs = 153600;
constexpr ULONG kMaxDownloadBytes = 4u << 20;
constexpr int kDataPipe = 1;
constexpr int kCommandPipe = 2;
constexpr int kReplyPipe = 3;

struct CameraDevice;
struct CaptureStream;

// A camera stream hook: true when it handled the request, with the status it gives it.
typedef bool (*CameraStreamHook)(HW_STREAM_REQUEST_BLOCK* srb, NTSTATUS* status);

struct CameraHooks {
  NTSTATUS (*Initialize)(DEVICE_OBJECT* lower, CameraDevice* camera);
  NTSTATUS (*Uninitialize)(DEVICE_OBJECT* lower, CameraDevice* camera);
  ULONG (*ProcessTransfer)(DEVICE_OBJECT* lower, CameraDevice* camera, ULONG bytes, bool* frameComplete);
  void (*NewFrame)(DEVICE_OBJECT* lower, CameraDevice* camera);
  NTSTATUS (*ProcessFrame)(DEVICE_OBJECT* lower, CameraDevice* camera, uint8_t* client, ULONG clientBytes,
                           const uint8_t* raw, ULONG filled, ULONG transfers, ULONG* produced);
  NTSTATUS (*StartCapture)(DEVICE_OBJECT* lower, CameraDevice* camera);
  NTSTATUS (*StopCapture)(DEVICE_OBJECT* lower, CameraDevice* camera);
  NTSTATUS (*Configure)(DEVICE_OBJECT* lower, CameraDevice* camera, USBD_INTERFACE_INFORMATION* info);
  NTSTATUS (*SaveState)(DEVICE_OBJECT* lower, CameraDevice* camera);
  NTSTATUS (*RestoreState)(DEVICE_OBJECT* lower, CameraDevice* camera);
  NTSTATUS (*AllocateBandwidth)(DEVICE_OBJECT* lower, CameraDevice* camera, const KS_VIDEOINFOHEADER* format);
  NTSTATUS (*FreeBandwidth)(DEVICE_OBJECT* lower, CameraDevice* camera);
};
extern const CameraHooks kCameraHooks;

// Picture settings as the registry and the property sets hold them.
struct Settings {
  LONG_K brightness, contrast, hue, saturation, sharpness, gamma, whiteBalance, exposure, autoExposure, quality;
  LONG_K lightFreq, antiBanding, wbBMax, wbBMin, wbRMax, wbRMin, awbWhiteRange, awbDebug, ob, badPixThreshold;
  LONG_K shadow, midtone, highlight, rGain, gGain, bGain, adjustGain, lowLightYMean, lowLightBrightness;
  LONG_K smoothMaxDiff, qvgaByVga;
  ULONG flags[7];          // brightness ... white balance
  LONG_K defaults[8];      // reported defaults: brightness ... white balance, exposure
};

// What frame processing reads; written by the camera start and the property setters.
struct Pipeline {
  int brightness, contrast, hue, saturation, sharpness, gamma;
  int whiteBalance, exposure, lightFreq, quality;
  int rGain, gGain, bGain;
  int wbBMax, wbBMin, wbRMax, wbRMin, awbWhiteRange, badPixThreshold, awbDebug, qvgaByVga;
  int lowLightYMean, lowLightBrightness, smoothMaxDiff;
  int phase;
  uint8_t tone[256];
  int currentR, currentB;  // white-balance gains, 1/64
};

constexpr int kVideoProcAmpItems = 8;
constexpr int kPrivateItems = 23;
constexpr int kRangedItems = kVideoProcAmpItems + 1;  // and the exposure of camera control

// The device property sets as a client sees them: every id with what it supports and, for the
// ranged ones, the range, its step and the default, which points at the settings' defaults.
struct PropertyTables {
  KSPROPERTY_STEPPING_LONG ranges[kRangedItems];
  KSPROPERTY_MEMBERSLIST members[kRangedItems][2];
  KSPROPERTY_VALUES values[kRangedItems];
  KSPROPERTY_ITEM videoProcAmp[kVideoProcAmpItems];
  KSPROPERTY_ITEM cameraControl[1];
  KSPROPERTY_ITEM privateSet[kPrivateItems];
  KSPROPERTY_SET sets[3];
};

struct ReadRequest {
  LIST_ENTRY link;
  HW_STREAM_REQUEST_BLOCK* srb;
  uint8_t* raw;
  ULONG rawLength;
  ULONG filled;
  ULONG transfers;
};

struct BulkTransfer {
  CaptureStream* stream;
  CameraDevice* device;
  volatile LONG_K outstanding;
  uint8_t* buffer;
  ULONG bufferSize;
  URB* urbs;  // [0] synchronisation, [1] data
  IRP* syncIrp;
  IRP* dataIrp;
  ULONG length;
};

enum StreamFlags : LONG_K { kStopRequested = 1, kResetInProgress = 4, kWatchdogRunning = 8 };

struct CaptureStream {
  HW_STREAM_OBJECT* object;
  CameraDevice* device;
  KSSTATE state;
  LIST_ENTRY readQueue;
  KSPIN_LOCK readLock;
  ReadRequest* current;
  ULONG rawFrameLength;
  KS_VIDEOINFOHEADER* format;  // fixed part plus biSize bytes
  CameraStreamHook cameraDataHook;
  CameraStreamHook cameraControlHook;
  HANDLE_K masterClock;
  KS_FRAME_INFO frameInfo;
  LONGLONG framesDelivered;
  LONGLONG startTime;
  bool firstFrame;
  volatile LONG_K flags;
  volatile LONG_K streaming;
  bool channelStarted;
  volatile LONG_K transferError;
  KEVENT resetDone;
  KEVENT stopDone;
  KSEMAPHORE frameSemaphore;
  KTIMER watchdog;
  KDPC watchdogDpc;
  BulkTransfer slots[kSlots];
  // Work items of this stream not yet finished; the stop and the close wait for them.
  volatile LONG_K rearmsInFlight;
  volatile LONG_K framesInFlight;
  // Transfers submitted and not yet through their completion, and re-arms queued. Each is
  // counted before the one that starts it is uncounted, so 0 means the channel is idle.
  volatile LONG_K channelActivity;
};

struct CameraDevice {
  DEVICE_OBJECT* lowerDevice;
  DEVICE_OBJECT* classDevice;
  CameraHooks hooks;
  volatile LONG_K deviceState;  // 0 removed/uninitialised, 1 initialising, 2 started
  DEVICE_POWER_STATE powerState;
  LONG_K openCount;
  CaptureStream* stream;
  KSEMAPHORE channelSemaphore;
  volatile LONG_K pendingReset;
  LIST_ENTRY controlQueue;
  KSPIN_LOCK controlLock;
  bool controlBusy;

  USB_DEVICE_DESCRIPTOR deviceDescriptor;
  USBD_CONFIGURATION_HANDLE configurationHandle;
  USBD_INTERFACE_INFORMATION* interface;        // copy of the selected interface
  USBD_INTERFACE_INFORMATION* cameraInterface;  // the camera part's copy
  int dataPipe;
  int syncPipe;
  volatile LONG_K frameExpected;
  volatile LONG_K frameRemaining;
  volatile LONG_K cameraStreaming;
  volatile LONG_K usbError;
  volatile LONG_K lockHeldForFrame;
  bool cameraStreamOpen;
  bool frameProcessing;
  KEVENT registerLock;
  KEVENT startGate;
  bool locksReady;
  uint16_t firmware;
  bool wdm[4];  // 1.0, 1.05, 1.10, 1.20

  Settings settings;
  PropertyTables properties;
  Pipeline pipe;
  char key[64];
  uint8_t* bayerPlane;
  uint8_t* scaleBuffer;
  uint8_t* batch;
  ULONG batchPairs;
  uint8_t* download;
  ULONG downloadSize;
  ULONG downloadPosition;
  ULONG optionFlags;
  uint8_t selectedRegister;
  uint8_t selectedValue;
  int width, height;
  ULONG compression;
  FrameDecoder decoder;
};

extern const GUID kPrivatePropertySet;

// Driver-wide state.
extern int gChipVariant;
extern int gSensorIndex;
extern volatile LONG_K gDiscontinuity;

// Entry and adapter requests.
NTSTATUS DriverEntry(DRIVER_OBJECT* driver, void* registryPath);
void HandleAdapterRequest(HW_STREAM_REQUEST_BLOCK* srb);

// Formats.
void SelectFormatList(int chipVariant);
ULONG FormatCount();
const KS_DATARANGE_VIDEO* FormatAt(ULONG index);
bool IsOfferedFormat(ULONG streamNumber, const KSDATAFORMAT* format, ULONG formatBytes);
NTSTATUS IntersectFormat(STREAM_DATA_INTERSECT_INFO* info, ULONG* bytes);

// Settings and properties.
void ReadSettings(CameraDevice* d);
void ReadDefaults(CameraDevice* d);
void WriteSettings(CameraDevice* d);
void BuildKeyName(CameraDevice* d);
NTSTATUS DeviceProperty(CameraDevice* d, HW_STREAM_REQUEST_BLOCK* srb, bool set);
// A ranged control: its id, inclusive bounds (step 1) and where its default is kept in
// Settings::defaults (-1: the default is 0).
struct PropertyRange {
  ULONG id;
  LONG_K low, high;
  int defaultIndex;
};
// The range of a video or camera control; none for other sets and ids.
const PropertyRange* FindPropertyRange(const GUID& set, ULONG id);
// Fills d->properties; the defaults it reports follow d->settings.defaults from then on.
void BuildPropertyTables(CameraDevice* d);

// Camera registers, commands and sensor.
NTSTATUS SubmitUrbSync(CameraDevice* d, URB* urb);
NTSTATUS BulkTransferSync(CameraDevice* d, int pipe, void* buffer, ULONG length, bool in, ULONG* moved);
NTSTATUS PortRequest(CameraDevice* d, ULONG ioctl, ULONG* argument);
void SendCommand(CameraDevice* d, uint8_t code, uint8_t value);
bool ReadReply(CameraDevice* d, uint8_t* buffer, ULONG length);
bool ReadRegister(CameraDevice* d, uint8_t reg, uint8_t* value);
bool WaitReady(CameraDevice* d, int tries);
uint16_t GetFirmwareVersion(CameraDevice* d);
uint8_t GetHardwareConfig(CameraDevice* d, bool withoutWaking);
ULONG PollFrameSize(CameraDevice* d);
void StartCamera(CameraDevice* d, int width);
void StopCamera(CameraDevice* d);
void SetAutoWhiteBalance(CameraDevice* d, bool on);
void SetAutoExposure(CameraDevice* d, bool on);
void SetGains(CameraDevice* d, int r, int g, int b);
void SendLightFrequency(CameraDevice* d, bool sixty);
void I2cWrite(CameraDevice* d, uint8_t slave, uint8_t reg, uint8_t value);
uint8_t I2cRead(CameraDevice* d, uint8_t slave, uint8_t reg);
void TakeRegisterLock(CameraDevice* d);
void GiveRegisterLock(CameraDevice* d);
void ReleaseFrameLock(CameraDevice* d);
void BuildToneTable(uint8_t tone[256], int shadow, int midtone, int highlight);
void SetupCameraLocks(CameraDevice* d);

// Streaming core.
NTSTATUS ChannelStart(CameraDevice* d, CaptureStream* s);
NTSTATUS ChannelStop(CameraDevice* d, CaptureStream* s);
NTSTATUS StopStreaming(CameraDevice* d, CaptureStream* s);
NTSTATUS ResetPipes(CameraDevice* d, bool duringReset);
void SplitFrame(CaptureStream* s, ULONG units);
void ArmAndSubmit(CameraDevice* d, CaptureStream* s);
void SubmitSlots(CameraDevice* d, CaptureStream* s);
bool AcceptFrameSize(CameraDevice* d, CaptureStream* s, ULONG bytes);
NTSTATUS UninitializeUsb(CameraDevice* d);
void CompleteRead(CaptureStream* s, ReadRequest* r, NTSTATUS status, ULONG bytes);
bool QueueChannelReset(CameraDevice* d, CaptureStream* s);
ULONG MaxFrameUnits(const CaptureStream* s);

// Capture stream.
NTSTATUS OpenStream(CameraDevice* d, HW_STREAM_REQUEST_BLOCK* srb);
NTSTATUS CloseStream(CameraDevice* d, HW_STREAM_REQUEST_BLOCK* srb);
void CancelPacket(HW_STREAM_REQUEST_BLOCK* srb);
void RequestTimeout(HW_STREAM_REQUEST_BLOCK* srb);

// Colour pipeline.
// With gainsAndGamma the frame also gets what ApplyGainsGamma gives, in the same row pass.
NTSTATUS ProcessRawFrame(CameraDevice* d, const uint8_t* raw, ULONG filled, uint8_t* destination,
                         ULONG destinationBytes, int width, int height, bool gainsAndGamma = false);
void DemosaicBilinear(const uint8_t* plane, int width, int height, int phase, uint8_t* bgr);
// The same, adding the blue, green and red sums of the output to sums[0..2].
void DemosaicBilinear(const uint8_t* plane, int width, int height, int phase, uint8_t* bgr, long long* sums);
// Pixel by pixel, the form the row loops above are held to byte for byte.
void DemosaicBilinearReference(const uint8_t* plane, int width, int height, int phase, uint8_t* bgr);
void ColourTransform(CameraDevice* d, uint8_t* bgr, int width, int height);
// A sample more than `threshold` above (below) its four same-colour neighbours two away becomes
// the largest (smallest) of them.
void ClipBadPixels(uint8_t* plane, int width, int height, int threshold);
// The horizontal green filter of strength s (8 leaves the image as it is).
void GreenFilter(uint8_t* bgr, int width, int height, int s);
void ScaleDown(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination, int width, int height);
void ApplyGainsGamma(CameraDevice* d, uint8_t* bgr, int width, int height);
const uint8_t* GammaTable(int index);
// Lens shading correction of red and blue; a no-op except on the one calibrated sensor and widths.
void ShadingCorrection(uint8_t* plane, int width, int height, int phase);
void WhiteBalance(CameraDevice* d, uint8_t* plane, int width, int height);

}  // namespace qn7310c
