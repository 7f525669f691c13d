// Kernel-streaming structures and identifiers that the stream class and its minidrivers share.
// Layouts follow the 64-bit kernel's (sizes checked below).
#pragma once
#include <cstring>

#include "platform/kernel/KernelTypes.h"

// The members fill 16 bytes without padding, which lets IsEqualGUID compare raw memory.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

extern const GUID KSDATAFORMAT_TYPE_VIDEO;
extern const GUID MEDIASUBTYPE_RGB24;
extern const GUID KSDATAFORMAT_SPECIFIER_VIDEOINFO;
extern const GUID PROPSETID_VIDCAP_VIDEOPROCAMP;
extern const GUID PROPSETID_VIDCAP_CAMERACONTROL;
extern const GUID PROPSETID_VIDCAP_DROPPEDFRAMES;
extern const GUID KSPROPSETID_Connection;
extern const GUID KSCATEGORY_VIDEO;
extern const GUID KSCATEGORY_CAPTURE;
extern const GUID PINNAME_VIDEO_CAPTURE;

// Counts units of 100 nanoseconds, so 333333 is about one frame at 30 frames a second.
typedef LONGLONG REFERENCE_TIME;

// The common head of each format. FormatSize covers the whole block including what follows the
// head, for example 152 for KS_DATAFORMAT_VIDEOINFOHEADER: 64 here plus 88 for the video part.
struct KSDATAFORMAT {
  ULONG FormatSize;
  ULONG Flags;
  ULONG SampleSize;
  ULONG Reserved;
  GUID MajorFormat;
  GUID SubFormat;
  GUID Specifier;
};
typedef KSDATAFORMAT KSDATARANGE;

struct RECT_K {
  LONG_K left, top, right, bottom;
};
struct SIZE_K {
  LONG_K cx, cy;
};

struct KS_BITMAPINFOHEADER {
  uint32_t biSize;
  int32_t biWidth;
  // For uncompressed RGB a positive height means the rows are stored bottom-up.
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
#define KS_BI_RGB 0

struct KS_VIDEOINFOHEADER {
  RECT_K rcSource;
  RECT_K rcTarget;
  uint32_t dwBitRate;
  uint32_t dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  KS_BITMAPINFOHEADER bmiHeader;
};
// The bytes ahead of bmiHeader: two rectangles of 16, two rates of 4 and a time of 8. The 40-byte
// bitmap header brings the total to 88.
#define KS_VIDEOINFOHEADER_FIXED 48

struct KS_VIDEO_STREAM_CONFIG_CAPS {
  GUID guid;
  ULONG VideoStandard;
  SIZE_K InputSize;
  SIZE_K MinCroppingSize;
  SIZE_K MaxCroppingSize;
  int32_t CropGranularityX, CropGranularityY, CropAlignX, CropAlignY;
  SIZE_K MinOutputSize;
  SIZE_K MaxOutputSize;
  int32_t OutputGranularityX, OutputGranularityY;
  int32_t StretchTapsX, StretchTapsY, ShrinkTapsX, ShrinkTapsY;
  // The fields before this end at byte 100, so four bytes of padding put it at 104.
  LONGLONG MinFrameInterval;
  LONGLONG MaxFrameInterval;
  LONG_K MinBitsPerSecond;
  LONG_K MaxBitsPerSecond;
};

// One video format range a stream offers; the parts add up without padding as 64 + 16 + 128 + 88 =
// 296.
struct KS_DATARANGE_VIDEO {
  KSDATARANGE DataRange;
  int32_t bFixedSizeSamples;
  int32_t bTemporalCompression;
  uint32_t StreamDescriptionFlags;
  uint32_t MemoryAllocationFlags;
  KS_VIDEO_STREAM_CONFIG_CAPS ConfigCaps;
  KS_VIDEOINFOHEADER VideoInfoHeader;
};
#define KS_VIDEOSTREAM_CAPTURE 2

struct KS_DATAFORMAT_VIDEOINFOHEADER {
  KSDATAFORMAT DataFormat;
  KS_VIDEOINFOHEADER VideoInfoHeader;
};

// The members alone would only need 4-byte alignment. Raising it to 8 changes the size of
// structures that begin with this one, such as KSPROPERTY_VIDEOPROCAMP_S.
struct alignas(8) KSPROPERTY {
  GUID Set;
  ULONG Id;
  ULONG Flags;
};
#define KSPROPERTY_TYPE_GET 0x00000001
#define KSPROPERTY_TYPE_SET 0x00000002

// The members end at byte 36 and the alignment of KSPROPERTY rounds the size up to 40. Size checks
// on property buffers must use sizeof, not the sum of the members.
struct KSPROPERTY_VIDEOPROCAMP_S {
  KSPROPERTY Property;
  LONG_K Value;
  ULONG Flags;
  ULONG Capabilities;
};
typedef KSPROPERTY_VIDEOPROCAMP_S KSPROPERTY_CAMERACONTROL_S;

enum {
  KSPROPERTY_VIDEOPROCAMP_BRIGHTNESS = 0,
  KSPROPERTY_VIDEOPROCAMP_CONTRAST = 1,
  KSPROPERTY_VIDEOPROCAMP_HUE = 2,
  KSPROPERTY_VIDEOPROCAMP_SATURATION = 3,
  KSPROPERTY_VIDEOPROCAMP_SHARPNESS = 4,
  KSPROPERTY_VIDEOPROCAMP_GAMMA = 5,
  KSPROPERTY_VIDEOPROCAMP_COLORENABLE = 6,
  KSPROPERTY_VIDEOPROCAMP_WHITEBALANCE = 7,
  KSPROPERTY_VIDEOPROCAMP_BACKLIGHT_COMPENSATION = 8,
  KSPROPERTY_VIDEOPROCAMP_GAIN = 9,
  KSPROPERTY_VIDEOPROCAMP_DIGITAL_MULTIPLIER = 10,
};
#define KSPROPERTY_VIDEOPROCAMP_FLAGS_AUTO 0x0001
#define KSPROPERTY_VIDEOPROCAMP_FLAGS_MANUAL 0x0002
enum { KSPROPERTY_CAMERACONTROL_EXPOSURE = 4 };
#define KSPROPERTY_CAMERACONTROL_FLAGS_AUTO 0x0001
#define KSPROPERTY_CAMERACONTROL_FLAGS_MANUAL 0x0002

// What a property item tells a client about its values: stepped ranges and a default.
struct KSIDENTIFIER {
  GUID Set;
  ULONG Id;
  ULONG Flags;
};
extern const GUID KSPROPTYPESETID_General;
#define VT_I4 3
#define KSPROPERTY_MEMBER_RANGES 0x00000001
#define KSPROPERTY_MEMBER_STEPPEDRANGES 0x00000002
#define KSPROPERTY_MEMBER_VALUES 0x00000003
#define KSPROPERTY_MEMBER_FLAG_DEFAULT 0x00000001
// Describes the array a KSPROPERTY_MEMBERSLIST points to: MembersSize is the size of one entry and
// MembersCount the number of entries.
struct KSPROPERTY_MEMBERSHEADER {
  ULONG MembersFlags;
  ULONG MembersSize;
  ULONG MembersCount;
  ULONG Flags;
};
struct KSPROPERTY_BOUNDS_LONG {
  LONG_K SignedMinimum;
  LONG_K SignedMaximum;
};
// Allowed values start at the minimum and go up by SteppingDelta: bounds 0 to 100 with a delta of
// 5 allow 0, 5, 10 and so on.
struct KSPROPERTY_STEPPING_LONG {
  ULONG SteppingDelta;
  ULONG Reserved;
  KSPROPERTY_BOUNDS_LONG Bounds;
};
struct KSPROPERTY_MEMBERSLIST {
  KSPROPERTY_MEMBERSHEADER MembersHeader;
  // Untyped, so MembersFlags has to tell the reader which structure the entries are. The list only
  // points at them; they must outlive it.
  const void* Members;
};
// The top of the description: MembersList points to MembersListCount lists, for instance one with
// the stepped range and one with the default.
struct KSPROPERTY_VALUES {
  KSIDENTIFIER PropTypeSet;
  ULONG MembersListCount;
  const KSPROPERTY_MEMBERSLIST* MembersList;
};

enum { KSPROPERTY_CONNECTION_ALLOCATORFRAMING = 4 };
enum { KSPROPERTY_DROPPEDFRAMES_CURRENT = 0 };

// The requirement flags below are separate bits and are combined in RequirementsFlags.
struct KSALLOCATOR_FRAMING {
  ULONG RequirementsFlags;
  ULONG PoolType;
  ULONG Frames;
  ULONG FrameSize;
  ULONG FileAlignment;
  ULONG Reserved;
};
#define KSALLOCATOR_REQUIREMENTF_INPLACE_MODIFIER 0x00000001
#define KSALLOCATOR_REQUIREMENTF_SYSTEM_MEMORY 0x00000002
#define KSALLOCATOR_REQUIREMENTF_PREFERENCES_ONLY 0x80000000

// The members end at byte 44; the 64-bit counters round the size up to 48.
struct KSPROPERTY_DROPPEDFRAMES_CURRENT_S {
  KSPROPERTY Property;
  LONGLONG PictureNumber;
  LONGLONG DropCount;
  ULONG AverageFrameSize;
};

// The numbers rise from stopped to running, and streams normally pass through the states between
// in that order, both up and down.
enum KSSTATE { KSSTATE_STOP = 0, KSSTATE_ACQUIRE = 1, KSSTATE_PAUSE = 2, KSSTATE_RUN = 3 };

// Time * Numerator / Denominator gives units of 100 nanoseconds. A 90000 Hz clock uses 10000000
// over 90000, so a Time of 90000 becomes 10000000, one second.
struct KSTIME {
  LONGLONG Time;
  ULONG Numerator;
  ULONG Denominator;
};

struct KSSTREAM_HEADER {
  ULONG Size;
  ULONG TypeSpecificFlags;
  KSTIME PresentationTime;
  LONGLONG Duration;
  // FrameExtent is the capacity of the buffer at Data, DataUsed the part that holds a frame, so
  // DataUsed must not exceed it.
  ULONG FrameExtent;
  ULONG DataUsed;
  void* Data;
  ULONG OptionsFlags;
  ULONG Reserved;
};
#define KSSTREAM_HEADER_OPTIONSF_SPLICEPOINT 0x00000001
// PresentationTime means something only when this bit is set; the DURATIONVALID bit does the same
// for Duration.
#define KSSTREAM_HEADER_OPTIONSF_TIMEVALID 0x00000080
#define KSSTREAM_HEADER_OPTIONSF_DATADISCONTINUITY 0x00000004
#define KSSTREAM_HEADER_OPTIONSF_DURATIONVALID 0x00000100

// Extra data for a video frame, which kernel streaming places directly after the KSSTREAM_HEADER;
// the header's Size then counts both.
struct KS_FRAME_INFO {
  ULONG ExtendedHeaderSize;
  uint32_t dwFrameFlags;
  LONGLONG PictureNumber;
  LONGLONG DropCount;
  void* hDirectDraw;
  void* hSurfaceHandle;
  RECT_K DirectDrawRect;
  uint32_t Reserved1, Reserved2, Reserved3, Reserved4;
};

// These stop the build when a changed member or a different alignment shifts a layout. The figures
// rely on 64-bit integers being aligned to 8 bytes.
static_assert(sizeof(KSDATAFORMAT) == 64, "KSDATAFORMAT layout");
static_assert(sizeof(KS_VIDEOINFOHEADER) == 88, "KS_VIDEOINFOHEADER layout");
static_assert(sizeof(KS_VIDEO_STREAM_CONFIG_CAPS) == 128, "config caps layout");
static_assert(sizeof(KS_DATARANGE_VIDEO) == 296, "KS_DATARANGE_VIDEO layout");
static_assert(sizeof(KS_DATAFORMAT_VIDEOINFOHEADER) == 152, "video format layout");
static_assert(sizeof(KSPROPERTY) == 24, "KSPROPERTY layout");
static_assert(sizeof(KSPROPERTY_VIDEOPROCAMP_S) == 40, "property layout");
static_assert(sizeof(KSALLOCATOR_FRAMING) == 24, "framing layout");
