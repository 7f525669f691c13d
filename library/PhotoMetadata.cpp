#include "library/PhotoMetadata.h"

#include "library/FileTimes.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stream.h>

#include "app/common/FileTypes.h"
#include "app/common/SafeFileReplace.h"
#include "app/common/TextUtils.h"
#include "library/ContentItem.h"
#include "library/KeywordText.h"
#include "library/PhotoFileHead.h"
#include "library/PhotoFileImage.h"

// Exiv2 0.27 declares its smart pointers as std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

constexpr double noPosition = 361.0;

void InitialiseExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
    });
}

wxString FromUtf8(const std::string& text)
{
    // Dates, positions and most titles are plain ASCII: widened as they are, without the general converter.
    for (const char c : text)
        if (c == 0 || static_cast<unsigned char>(c) > 0x7f)
            return FromUtf8Text(text);
    return wxString::FromAscii(text.c_str(), text.size());
}

std::string ToUtf8(const wxString& text)
{
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

// The text findKey compares for a key name, worked out once per name.
const std::string& CanonicalExifKey(const char* key)
{
    static std::mutex lock;
    static std::unordered_map<std::string, std::string> texts;
    std::lock_guard<std::mutex> guard(lock);
    auto it = texts.find(key);
    if (it == texts.end())
        it = texts.emplace(key, Exiv2::ExifKey(key).key()).first;
    return it->second;
}

// The entries of a photo's EXIF data by key, in one pass: findKey walks all entries and builds each
// one's key text again for every key asked, some thirty times a photo.
class ExifLookup {
public:
    explicit ExifLookup(const Exiv2::ExifData& exif)
    {
        for (const Exiv2::Exifdatum& datum : exif)
            entries.emplace(datum.key(), &datum);  // the first entry of a key wins, as with findKey
    }
    const Exiv2::Exifdatum* Find(const char* key) const
    {
        auto it = entries.find(CanonicalExifKey(key));
        return it == entries.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<std::string, const Exiv2::Exifdatum*> entries;
};

// The keys a library row takes from the EXIF data.
const char* const libraryExifKeys[] = {"Exif.Photo.DateTimeOriginal", "Exif.GPSInfo.GPSLatitude",
                                       "Exif.GPSInfo.GPSLatitudeRef", "Exif.GPSInfo.GPSLongitude",
                                       "Exif.GPSInfo.GPSLongitudeRef"};
constexpr size_t libraryExifKeyCount = sizeof libraryExifKeys / sizeof libraryExifKeys[0];

// ExifLookup for the library's keys alone, as every imported photo asks them: one pass over the entries in
// which only an entry of a wanted key's tag number has its key text made and compared.
class LibraryExifLookup {
public:
    explicit LibraryExifLookup(const Exiv2::ExifData& exif) : exif(exif)
    {
        const Wanted& wanted = Keys();
        size_t missing = libraryExifKeyCount;
        for (auto it = exif.begin(); it != exif.end() && missing > 0; ++it) {
            const uint16_t tag = it->tag();
            for (size_t i = 0; i < libraryExifKeyCount; ++i)
                if (!found[i] && wanted.tags[i] == tag && it->key() == wanted.texts[i]) {
                    found[i] = &*it;  // the first entry of a key wins, as with findKey
                    --missing;
                }
        }
    }
    const Exiv2::Exifdatum* Find(const char* key) const
    {
        for (size_t i = 0; i < libraryExifKeyCount; ++i)
            if (strcmp(key, libraryExifKeys[i]) == 0)
                return found[i];
        return ExifLookup(exif).Find(key);
    }

private:
    struct Wanted {
        uint16_t tags[libraryExifKeyCount];
        std::string texts[libraryExifKeyCount];
    };
    static const Wanted& Keys()
    {
        static const Wanted keys = [] {
            Wanted made;
            for (size_t i = 0; i < libraryExifKeyCount; ++i) {
                const Exiv2::ExifKey key(libraryExifKeys[i]);
                made.tags[i] = key.tag();
                made.texts[i] = key.key();
            }
            return made;
        }();
        return keys;
    }

    const Exiv2::ExifData& exif;
    const Exiv2::Exifdatum* found[libraryExifKeyCount] = {};
};

template <typename Lookup>
wxString ExifText(const Lookup& exif, const char* key)
{
    const Exiv2::Exifdatum* datum = exif.Find(key);
    return datum ? FromUtf8(datum->toString()) : wxString();
}

// Leading decimal digits (with sign); 0 when there are none or they overflow.
long LeadingNumber(const wxString& text)
{
    wxString trimmed = text;
    trimmed.Trim(false);
    size_t end = 0;
    if (end < trimmed.length() && (trimmed[end] == '-' || trimmed[end] == '+'))
        ++end;
    while (end < trimmed.length() && wxIsdigit(trimmed[end]))
        ++end;
    long value = 0;
    if (!trimmed.Left(end).ToLong(&value))
        return 0;
    return value;
}

int ClampToInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    if (value >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Seconds of arc are written in ten-thousandths: a position keeps its value to a few millimetres.
constexpr long long secondParts = 10000;

// A coordinate as the "d/1 m/1 s/10000" rationals of an EXIF GPS tag.
std::string GpsRationals(double value)
{
    const long long units = std::llround(std::fabs(value) * 3600 * secondParts);
    char text[80];
    snprintf(text, sizeof text, "%lld/1 %lld/1 %lld/%lld", units / (3600 * secondParts),
             units / (60 * secondParts) % 60, units % (60 * secondParts), secondParts);
    return text;
}

// A tag set from text keeps the type it has in the file, and a text that type cannot hold is dropped with
// only a warning: a tag another program stored with another type is replaced by one of this type.
void SetExifValue(Exiv2::ExifData& exif, const char* key, Exiv2::TypeId type, const std::string& text)
{
    Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
    value->read(text);
    exif[key] = *value;
}

// A place: 361 means none, and what is not a number is none either.
bool IsPosition(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 360.0 &&
           std::fabs(longitude) <= 360.0;
}

// Keywords as a list, whichever of the separators the text uses ("a, b" read, "a; b" given to write).
std::vector<wxString> KeywordList(const wxString& text)
{
    wxArrayString pieces;
    SplitKeywords(pieces, text, wxT(",;"));
    std::vector<wxString> list;
    for (wxString piece : pieces) {
        piece.Trim(true).Trim(false);
        if (!piece.empty())
            list.push_back(piece);
    }
    return list;
}

// The user's text as the default language of an XMP language alternative; the other languages stay.
// Set as a value, not parsed: a text beginning with lang="..." is the user's too.
void SetDefaultLanguageText(Exiv2::XmpData& xmp, const char* key, const std::string& text)
{
    Exiv2::LangAltValue alternatives;
    const Exiv2::XmpKey xmpKey(key);
    auto it = xmp.findKey(xmpKey);
    if (it != xmp.end())
        if (const auto* held = dynamic_cast<const Exiv2::LangAltValue*>(&it->value()))
            alternatives.value_ = held->value_;
    alternatives.value_["x-default"] = text;
    if (it != xmp.end())
        it->setValue(&alternatives);
    else
        xmp.add(xmpKey, &alternatives);
}

// The camera's settings and the picture's technical fields, which the library's rows do not keep.
void ReadCameraFields(const ExifLookup& tags, PhotoMetadata& m)
{
    m.make = ExifText(tags, "Exif.Image.Make");
    m.model = ExifText(tags, "Exif.Image.Model");
    m.orientation = LeadingNumber(ExifText(tags, "Exif.Image.Orientation"));
    m.flash = LeadingNumber(ExifText(tags, "Exif.Photo.Flash"));
    m.focalLength = PhotoMetadata::ParseRational(ExifText(tags, "Exif.Photo.FocalLength"));
    const RationalPair exposure = PhotoMetadata::ParseRationalPair(ExifText(tags, "Exif.Photo.ExposureTime"));
    m.exposureNumerator = exposure.numerator;
    m.exposureDenominator = exposure.denominator;
    m.fNumber = PhotoMetadata::ParseRational(ExifText(tags, "Exif.Photo.FNumber"));
    m.subjectDistanceRange = PhotoMetadata::ParseRational(ExifText(tags, "Exif.Photo.SubjectDistanceRange"));
    m.exposureBias = PhotoMetadata::ParseRational(ExifText(tags, "Exif.Photo.ExposureBiasValue"));
    m.meteringMode = LeadingNumber(ExifText(tags, "Exif.Photo.MeteringMode"));
    m.exposureProgram = LeadingNumber(ExifText(tags, "Exif.Photo.ExposureProgram"));
    m.isoSpeed = LeadingNumber(ExifText(tags, "Exif.Photo.ISOSpeedRatings"));
    m.colorSpace = LeadingNumber(ExifText(tags, "Exif.Photo.ColorSpace"));
    m.lightSource = LeadingNumber(ExifText(tags, "Exif.Photo.LightSource"));
    m.xResolution = PhotoMetadata::ParseRational(ExifText(tags, "Exif.Image.XResolution"));
    m.yResolution = PhotoMetadata::ParseRational(ExifText(tags, "Exif.Image.YResolution"));
    m.resolutionUnit = LeadingNumber(ExifText(tags, "Exif.Image.ResolutionUnit"));
    m.flashEnergy = LeadingNumber(ExifText(tags, "Exif.Photo.FlashEnergy"));
    m.compression = LeadingNumber(ExifText(tags, "Exif.Image.Compression"));
    m.artist = ExifText(tags, "Exif.Image.Artist");
    m.userComment = ExifText(tags, "Exif.Photo.UserComment");
}

}  // namespace

const ExifValueLabel FlashLabels[] = {
    {0, wxTRANSLATE("No flash")},
    {1, wxTRANSLATE("Fired")},
    {5, wxTRANSLATE("Fired, strobe return light not detected")},
    {7, wxTRANSLATE("Fired, strobe return light detected")},
    {8, wxTRANSLATE("Yes, did not fire")},
    {9, wxTRANSLATE("Yes, compulsory")},
    {13, wxTRANSLATE("Yes, compulsory, return light not detected")},
    {15, wxTRANSLATE("Yes, compulsory, return light detected")},
    {16, wxTRANSLATE("No, compulsory")},
    {20, wxTRANSLATE("No, did not fire, return not detected")},
    {24, wxTRANSLATE("No, auto")},
    {25, wxTRANSLATE("Yes, auto")},
    {29, wxTRANSLATE("Yes, auto, return light not detected")},
    {31, wxTRANSLATE("Yes, auto, return light detected")},
    {32, wxTRANSLATE("No flash function")},
    {65, wxTRANSLATE("Yes, red-eye reduction")},
    {69, wxTRANSLATE("Yes, red-eye reduction, return light not detected")},
    {71, wxTRANSLATE("Yes, red-eye reduction, return light detected")},
    {73, wxTRANSLATE("Yes, compulsory, red-eye reduction")},
    {77, wxTRANSLATE("Yes, compulsory, red-eye reduction, return light not detected")},
    {79, wxTRANSLATE("Yes, compulsory, red-eye reduction, return light detected")},
    {80, wxTRANSLATE("No, red-eye reduction")},
    {88, wxTRANSLATE("No, auto, red-eye reduction")},
    {89, wxTRANSLATE("Yes, auto, red-eye reduction")},
    {93, wxTRANSLATE("Yes, auto, red-eye reduction, return light not detected")},
    {95, wxTRANSLATE("Yes, auto, red-eye reduction, return light detected")},
    {0, nullptr},
};

const ExifValueLabel ExposureProgramLabels[] = {
    {0, wxTRANSLATE("Not defined")},      {1, wxTRANSLATE("Manual")},         {2, wxTRANSLATE("Auto")},
    {3, wxTRANSLATE("Aperture priority")}, {4, wxTRANSLATE("Shutter priority")}, {5, wxTRANSLATE("Creative program")},
    {6, wxTRANSLATE("Action program")},   {7, wxTRANSLATE("Portrait mode")},  {8, wxTRANSLATE("Landscape mode")},
    {0, nullptr},
};

const ExifValueLabel MeteringModeLabels[] = {
    {0, wxTRANSLATE("Unknown")},    {1, wxTRANSLATE("Average")},       {2, wxTRANSLATE("Center weighted average")},
    {3, wxTRANSLATE("Spot")},       {4, wxTRANSLATE("Multi-spot")},    {5, wxTRANSLATE("Multi-segment")},
    {6, wxTRANSLATE("Partial")},    {255, wxTRANSLATE("Other")},       {0, nullptr},
};

const ExifValueLabel LightSourceLabels[] = {
    {0, wxTRANSLATE("Unknown")},
    {1, wxTRANSLATE("Daylight")},
    {2, wxTRANSLATE("Fluorescent")},
    {3, wxTRANSLATE("Tungsten (incandescent light)")},
    {4, wxTRANSLATE("Flash")},
    {9, wxTRANSLATE("Fine weather")},
    {10, wxTRANSLATE("Cloudy weather")},
    {11, wxTRANSLATE("Shade")},
    {12, wxTRANSLATE("Daylight fluorescent (D 5700 - 7100K)")},
    {13, wxTRANSLATE("Day white fluorescent (N 4600 - 5400K)")},
    {14, wxTRANSLATE("Cool white fluorescent (W 3900 - 4500K)")},
    {15, wxTRANSLATE("White fluorescent (WW 3200 - 3700K)")},
    {17, wxTRANSLATE("Standard light A")},
    {18, wxTRANSLATE("Standard light B")},
    {19, wxTRANSLATE("Standard light C")},
    {20, wxTRANSLATE("D55")},
    {21, wxTRANSLATE("D65")},
    {22, wxTRANSLATE("D75")},
    {23, wxTRANSLATE("D50")},
    {24, wxTRANSLATE("ISO studio tungsten")},
    {255, wxTRANSLATE("Other light source")},
    {0, nullptr},
};

const ExifValueLabel ColorSpaceLabels[] = {
    {1, wxTRANSLATE("sRGB")}, {2, wxTRANSLATE("Adobe RGB")}, {65535, wxTRANSLATE("Uncalibrated")}, {0, nullptr},
};

const ExifValueLabel OrientationLabels[] = {
    {1, wxTRANSLATE("top, left")},     {2, wxTRANSLATE("top, right")},    {3, wxTRANSLATE("bottom, right")},
    {4, wxTRANSLATE("bottom, left")},  {5, wxTRANSLATE("left, top")},     {6, wxTRANSLATE("right, top")},
    {7, wxTRANSLATE("right, bottom")}, {8, wxTRANSLATE("left, bottom")},  {0, nullptr},
};

PhotoMetadata::PhotoMetadata(const wxString& photoPath) : path(photoPath) {}

PhotoMetadata::~PhotoMetadata() = default;

wxDateTime PhotoMetadata::GetModificationTime(const wxString& file)
{
    return GetFileModificationTime(file);
}

wxDateTime PhotoMetadata::FileTime() const { return fileTime.IsValid() ? fileTime : GetModificationTime(path); }

bool PhotoMetadata::Read() { return ReadFields(true); }

bool PhotoMetadata::ReadLibraryFields() { return ReadFields(false); }

bool PhotoMetadata::ReadFields(bool allFields)
{
    if (!HasJpegExtension(path)) {
        date = FileTime();
        return false;
    }
    InitialiseExiv2();
    Exiv2::Image::AutoPtr image;
    try {
        if (head && head->HasMetadataBytes()) {
            image = Exiv2::ImageFactory::open(head->Data(), static_cast<long>(head->Size()));
        } else {
            image = OpenPhotoFileImage(ToUtf8(path));
        }
        image->readMetadata();
    } catch (const std::exception& error) {
        wxLogWarning(wxT("Cannot read the metadata of %s: %s"), path, FromUtf8(error.what()));
        date = FileTime();
        return false;
    }
    // The user's texts live in XMP and IPTC: a photo without EXIF data (a scan, a copy another program
    // saved) has them too, and a save of such a photo must not lose them.
    const bool exifRead = ReadExifFields(*image, allFields);
    ReadUserFields(*image);
    return exifRead;
}

namespace {

// The position, which every read takes; the text of the date taken, which every read parses.
template <typename Lookup>
wxString ReadDateTextAndPosition(const Lookup& tags, PhotoMetadata& m)
{
    auto readCoordinate = [&tags](const char* key, const char* referenceKey, GpsDms& dms, double& decimal) {
        const wxString text = ExifText(tags, key);
        if (text.empty())
            return;
        const wxString reference = ExifText(tags, referenceKey);
        dms = PhotoMetadata::ParseGpsCoordinate(text, reference);
        decimal = PhotoMetadata::GpsDegrees(text, reference);
    };
    readCoordinate("Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", m.latitudeDms, m.latitude);
    readCoordinate("Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", m.longitudeDms, m.longitude);
    return ExifText(tags, "Exif.Photo.DateTimeOriginal");
}

}  // namespace

bool PhotoMetadata::ReadExifFields(Exiv2::Image& image, bool allFields)
{
    const Exiv2::ExifData& exif = image.exifData();
    if (exif.empty()) {
        date = FileTime();
        width = image.pixelWidth();
        height = image.pixelHeight();
        return false;
    }
    try {
        hasExif = true;
        wxString original;
        if (allFields) {
            const ExifLookup tags(exif);
            ReadCameraFields(tags, *this);
            width = image.pixelWidth();
            height = image.pixelHeight();
            const long samples = LeadingNumber(ExifText(tags, "Exif.Image.SamplesPerPixel"));
            const long bits = LeadingNumber(ExifText(tags, "Exif.Image.BitsPerSample"));
            // Both come from the file: their product may not fit any integer.
            bitsPerPixel =
                ClampToInt(static_cast<double>(samples ? samples : 3) * static_cast<double>(bits ? bits : 8));
            const Exiv2::Exifdatum* version = tags.Find("Exif.Photo.ExifVersion");
            if (version && version->count() >= 4) {
                // Four digit characters; another program may store them as numbers of any size, and
                // what is not a digit is no version.
                int digits[4];
                bool allDigits = true;
                for (long i = 0; i < 4 && allDigits; ++i) {
                    const long character = version->toLong(i);
                    allDigits = character >= '0' && character <= '9';
                    digits[i] = static_cast<int>(character - '0');
                }
                if (allDigits)
                    exifVersion = digits[0] * 10 + digits[1] + digits[2] * 0.1 + digits[3] * 0.01;
            }
            original = ReadDateTextAndPosition(tags, *this);
        } else {
            original = ReadDateTextAndPosition(LibraryExifLookup(exif), *this);
        }
        date = original.empty() ? FileTime() : ParseExifDate(original, dateParts);
    } catch (const std::exception& error) {
        wxLogWarning(wxT("Cannot read the EXIF data of %s: %s"), path, FromUtf8(error.what()));
        hasExif = false;
        date = FileTime();
        std::fill(dateParts, dateParts + 6, 0L);
        return false;
    }
    return true;
}

void PhotoMetadata::ReadUserFields(const Exiv2::Image& image)
{
    const Exiv2::XmpData& xmp = image.xmpData();
    const Exiv2::IptcData& iptc = image.iptcData();
    hasXmpOrIptc = !xmp.empty() || !iptc.empty();
    if (!xmp.empty()) {
        try {
            auto text = [&xmp](const Exiv2::XmpKey& key) -> wxString {
                auto it = xmp.findKey(key);
                if (it == xmp.end())
                    return wxString();
                // A title in several languages: the default language's text, else the first one's.
                if (const auto* alternatives = dynamic_cast<const Exiv2::LangAltValue*>(&it->value())) {
                    auto entry = alternatives->value_.find("x-default");
                    if (entry == alternatives->value_.end())
                        entry = alternatives->value_.begin();
                    return entry == alternatives->value_.end() ? wxString() : FromUtf8(entry->second);
                }
                return FromUtf8(it->toString());
            };
            // The keys are made once: making one looks its namespace up in Exiv2's registry.
            static const Exiv2::XmpKey descriptionKey("Xmp.dc.description");
            description = text(descriptionKey);
            static const Exiv2::XmpKey titleKey("Xmp.dc.title");
            title = text(titleKey);
            static const Exiv2::XmpKey subjectKey("Xmp.dc.subject");
            keywords = text(subjectKey);
            static const Exiv2::XmpKey ratingKey("Xmp.xmp.Rating");
            hasRating = xmp.findKey(ratingKey) != xmp.end();
            rating = static_cast<int>(LeadingNumber(text(ratingKey)));
        } catch (const std::exception&) {
        }
    }

    if (!iptc.empty()) {
        try {
            if (title.empty()) {
                static const Exiv2::IptcKey captionKey("Iptc.Application2.Caption");
                auto caption = iptc.findKey(captionKey);
                if (caption != iptc.end())
                    title = FromUtf8(caption->toString());
            }
            if (keywords.empty()) {
                wxString joined;
                bool first = true;
                for (const Exiv2::Iptcdatum& datum : iptc) {
                    if (datum.key() != "Iptc.Application2.Keywords")
                        continue;
                    if (!first)
                        joined += wxT(",");
                    joined += FromUtf8(datum.toString());
                    first = false;
                }
                keywords = joined;
            }
        } catch (const std::exception&) {
        }
    }
}

bool PhotoMetadata::Write()
{
    InitialiseExiv2();
    try {
        // The photo is edited in memory and replaced only once its new content is complete: a failed
        // write (read-only file, full disk) leaves it as it was.
        Exiv2::DataBuf original = Exiv2::readFile(ToUtf8(path));
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(original.pData_, original.size_);
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        Exiv2::XmpData& xmp = image->xmpData();
        Exiv2::IptcData& iptc = image->iptcData();

        // What the file holds, read as Read reads it: a field handed back as it was read is not written,
        // so that what nobody edited stays as the file has it, in its own form.
        PhotoMetadata held(path);
        held.fileTime = wxDateTime::Now();  // its date is not asked for
        held.ReadExifFields(*image, false);
        held.ReadUserFields(*image);
        bool changed = false;
        bool iptcText = false;
        bool positionWritten = false;

        // "No position" is not a place: nothing is written for it, and a position already in the file
        // (from the camera or another program) is left as it is, as is one within the library's rounding.
        const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6; };
        if (IsPosition(latitude, longitude) &&
            !(near(latitude, held.latitude) && near(longitude, held.longitude))) {
            SetExifValue(exif, "Exif.GPSInfo.GPSLatitude", Exiv2::unsignedRational, GpsRationals(latitude));
            SetExifValue(exif, "Exif.GPSInfo.GPSLatitudeRef", Exiv2::asciiString, latitude < 0 ? "S" : "N");
            SetExifValue(exif, "Exif.GPSInfo.GPSLongitude", Exiv2::unsignedRational, GpsRationals(longitude));
            SetExifValue(exif, "Exif.GPSInfo.GPSLongitudeRef", Exiv2::asciiString, longitude < 0 ? "W" : "E");
            changed = positionWritten = true;
        }

        if (description != held.description) {
            SetDefaultLanguageText(xmp, "Xmp.dc.description", ToUtf8(description));
            changed = true;
        }
        if (title != held.title) {
            SetDefaultLanguageText(xmp, "Xmp.dc.title", ToUtf8(title));
            iptc["Iptc.Application2.Caption"] = ToUtf8(title);
            changed = iptcText = true;
        }

        if (KeywordList(keywords) != KeywordList(held.keywords)) {
            auto subject = xmp.findKey(Exiv2::XmpKey("Xmp.dc.subject"));
            while (subject != xmp.end()) {
                xmp.erase(subject);
                subject = xmp.findKey(Exiv2::XmpKey("Xmp.dc.subject"));
            }
            // One bag item per keyword, so that other programs see the keywords and not one long text.
            Exiv2::Value::AutoPtr bag = Exiv2::Value::create(Exiv2::xmpBag);
            bool anyKeyword = false;
            for (const wxString& keyword : KeywordList(keywords)) {
                bag->read(ToUtf8(keyword));
                anyKeyword = true;
            }
            if (anyKeyword)
                xmp.add(Exiv2::XmpKey("Xmp.dc.subject"), bag.get());

            for (auto it = iptc.begin(); it != iptc.end();) {
                if (it->key() == "Iptc.Application2.Keywords")
                    it = iptc.erase(it);
                else
                    ++it;
            }
            wxString pieces = keywords;
            while (!pieces.empty()) {
                const int cut = pieces.Find(wxT(';'));
                wxString piece = cut == wxNOT_FOUND ? pieces : pieces.Left(cut);
                Exiv2::Iptcdatum datum(Exiv2::IptcKey("Iptc.Application2.Keywords"));
                datum.setValue(ToUtf8(piece.Trim(true).Trim(false)));  // "a; b" is "a" and "b"
                iptc.add(datum);
                if (cut == wxNOT_FOUND)
                    break;
                pieces = pieces.Mid(cut + 1);
            }
            changed = iptcText = true;
        }

        // A photo without a rating shows 0, or in the library the default rating of a new photo: neither
        // is the user's, and writing it would rate the photo.
        const bool ratingEdited =
            held.hasRating ? rating != held.rating : rating != 0 && rating != DEFAULT_RATING;
        if (ratingEdited) {
            xmp["Xmp.xmp.Rating"] = ToUtf8(wxString::Format(wxT("%d"), rating));
            // Both tags are 16 bits wide; a rating read from another program's XMP can be anything.
            const auto toShort = [](long long value) {
                return static_cast<uint16_t>(
                    std::clamp<long long>(value, 0, std::numeric_limits<uint16_t>::max()));
            };
            exif["Exif.Image.Rating"] = toShort(rating);
            exif["Exif.Image.RatingPercent"] =
                toShort(ratingScale ? static_cast<long long>(rating) * 100 / ratingScale : 0);
            changed = true;
        }

        // The IPTC texts are UTF-8, which other readers know only from the character-set record.
        if (iptcText)
            iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G";
        if (!changed)
            return true;
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0)
            return false;
        const Exiv2::DataBuf edited = io.read(static_cast<long>(io.size()));
        io.close();
        if (edited.size_ <= 0)
            return false;
        // Exiv2 can finish a write that a later read does not see (a second EXIF segment that a read
        // takes instead of the written one, a file damaged past its EXIF segment that gets no XMP): the
        // photo is replaced only when its new content reads back as written.
        if (!ReadsBackAsWritten(edited, positionWritten)) {
            wxLogWarning(wxT("Cannot write the metadata of %s: the written fields do not read back"), path);
            return false;
        }
        return ReplaceFileSafely(path, [&edited](wxOutputStream& stream) {
            stream.Write(edited.pData_, static_cast<size_t>(edited.size_));
            return stream.IsOk() && stream.LastWrite() == static_cast<size_t>(edited.size_);
        });
    } catch (const std::exception& error) {
        wxLogWarning(wxT("Cannot write the metadata of %s: %s"), path, FromUtf8(error.what()));
        return false;
    }
}

bool PhotoMetadata::ReadsBackAsWritten(const Exiv2::DataBuf& edited, bool positionWritten) const
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(edited.pData_, edited.size_);
    image->readMetadata();
    PhotoMetadata written(path);
    written.fileTime = wxDateTime::Now();  // its date is not asked for
    written.ReadExifFields(*image, false);
    written.ReadUserFields(*image);
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-5; };
    if (positionWritten && !(near(latitude, written.latitude) && near(longitude, written.longitude)))
        return false;
    // Empty texts are written as empty values, and read so.
    return written.title == title && written.description == description &&
           KeywordList(written.keywords) == KeywordList(keywords);
}

namespace {

// The parts of a text of the camera's own form "YYYY:MM:DD HH:MM:SS"; false for any other text.
bool CameraDateParts(const wxString& text, long parts[6])
{
    static const char pattern[] = "0000:00:00 00:00:00";
    if (text.length() != sizeof pattern - 1)
        return false;
    const wxStringCharType* chars = text.wx_str();
    for (size_t i = 0; i < sizeof pattern - 1; ++i) {
        const bool digit = chars[i] >= '0' && chars[i] <= '9';
        if (pattern[i] == '0' ? !digit : chars[i] != static_cast<wxStringCharType>(pattern[i]))
            return false;
    }
    const auto number = [chars](size_t at, size_t digits) {
        long value = 0;
        for (size_t i = at; i < at + digits; ++i)
            value = value * 10 + (chars[i] - '0');
        return value;
    };
    parts[0] = number(0, 4);
    for (int i = 1; i < 6; ++i)
        parts[i] = number(2 + 3 * static_cast<size_t>(i), 2);
    return true;
}

}  // namespace

wxDateTime PhotoMetadata::ParseExifDate(const wxString& text)
{
    long parts[6];
    return ParseExifDate(text, parts);
}

wxDateTime PhotoMetadata::ParseExifDate(const wxString& text, long parts[6])
{
    if (!CameraDateParts(text, parts)) {
        wxString rest = text;
        auto take = [&rest](wxChar separator) {
            const wxString piece = rest.BeforeFirst(separator);
            rest = rest.AfterFirst(separator);
            return LeadingNumber(piece);
        };
        parts[0] = take(':');
        parts[1] = take(':');
        parts[2] = take(' ');
        parts[3] = take(':');
        parts[4] = take(':');
        parts[5] = LeadingNumber(rest);
    }
    const wxDateTime result =
        parts[1] == 0 ? wxDateTime() : LocalDateFromParts(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    if (result.IsValid())
        return result;
    std::fill(parts, parts + 6, 0L);
    return wxDateTime::Today();
}

double PhotoMetadata::ParseRational(const wxString& text)
{
    if (!text.Contains(wxT("/")))
        return 0;
    long numerator = 0;
    long denominator = 0;
    if (!text.BeforeFirst(wxT('/')).Trim().Trim(false).ToLong(&numerator) ||
        !text.AfterFirst(wxT('/')).Trim().Trim(false).ToLong(&denominator))
        return 0;
    // A zero denominator in a damaged file means "no value", not infinity.
    if (denominator == 0)
        return 0;
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

RationalPair PhotoMetadata::ParseRationalPair(const wxString& text)
{
    long numerator = 0;
    long denominator = 0;
    if (!text.Contains(wxT("/")) || !text.BeforeFirst(wxT('/')).ToLong(&numerator) ||
        !text.AfterFirst(wxT('/')).ToLong(&denominator))
        return {1, 0};
    return {ClampToInt(numerator), ClampToInt(denominator)};
}

namespace {

// The characters wxString::Trim takes away.
bool IsTrimmedSpace(wxStringCharType c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Digits only, at most nine of them (no overflow); false for anything else.
bool ShortDigits(const wxStringCharType* text, size_t length, long& value)
{
    if (length == 0 || length > 9)
        return false;
    value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// ParseRational of a piece of text; the usual "digits/digits" without building strings.
double RationalOf(const wxStringCharType* text, size_t length)
{
    size_t slash = 0;
    while (slash < length && text[slash] != '/')
        ++slash;
    long numerator = 0;
    long denominator = 0;
    if (slash < length && ShortDigits(text, slash, numerator) &&
        ShortDigits(text + slash + 1, length - slash - 1, denominator))
        return denominator == 0 ? 0 : static_cast<double>(numerator) / static_cast<double>(denominator);
    return PhotoMetadata::ParseRational(wxString(text, length));
}

// Degrees, minutes and seconds of a GPS text: space-separated rationals, leading blanks skipped, later
// ones ignored; read in place: every imported position comes here.
void ReadGpsParts(const wxString& value, double parts[3])
{
    const wxStringCharType* text = value.wx_str();
    const size_t length = value.length();
    size_t at = 0;
    while (at < length && IsTrimmedSpace(text[at]))
        ++at;
    for (int i = 0; i < 3; ++i)
        parts[i] = 0;
    for (int i = 0; i < 3 && at < length; ++i) {
        size_t end = at;
        while (end < length && text[end] != ' ')
            ++end;
        parts[i] = RationalOf(text + at, end - at);
        at = end < length ? end + 1 : length;
        while (at < length && IsTrimmedSpace(text[at]))
            ++at;
    }
}

double SignedDegrees(double degrees, double minutes, double seconds, wxChar reference)
{
    const double value = degrees + (minutes + seconds / 60.0) / 60.0;
    return reference == 'W' || reference == 'S' ? -value : value;
}

wxChar ReferenceLetter(const wxString& reference) { return reference.empty() ? wxChar(0) : wxChar(reference[0]); }

}  // namespace

GpsDms PhotoMetadata::ParseGpsCoordinate(const wxString& value, const wxString& reference)
{
    double parts[3];
    ReadGpsParts(value, parts);
    GpsDms dms;
    dms.degrees = ClampToInt(parts[0]);
    dms.minutes = ClampToInt(parts[1]);
    dms.seconds = ClampToInt(parts[2]);
    dms.reference = ReferenceLetter(reference);
    return dms;
}

double PhotoMetadata::GpsDegrees(const wxString& value, const wxString& reference)
{
    double parts[3];
    ReadGpsParts(value, parts);
    return SignedDegrees(parts[0], parts[1], parts[2], ReferenceLetter(reference));
}

double PhotoMetadata::GpsToDecimal(const GpsDms& dms)
{
    return SignedDegrees(dms.degrees, dms.minutes, dms.seconds, dms.reference);
}

GpsDms PhotoMetadata::GpsFromDecimal(double value, bool isLatitude)
{
    GpsDms dms;
    const double magnitude = std::fabs(value);
    dms.degrees = ClampToInt(magnitude);
    double rest = (magnitude - dms.degrees) * 60.0;
    dms.minutes = ClampToInt(rest);
    rest = (rest - dms.minutes) * 60.0;
    dms.seconds = ClampToInt(rest + 1e-9);
    if (isLatitude)
        dms.reference = value < 0 ? wxChar('S') : wxChar('N');
    else
        dms.reference = value < 0 ? wxChar('W') : wxChar('E');
    return dms;
}

wxString PhotoMetadata::FormatExposureTime(int numerator, int denominator)
{
    if (denominator > numerator && numerator != 0)
        return wxString::Format(wxT("1/%d"), denominator / numerator);
    if (denominator != 0)
        return wxString::Format(wxT("%d"), numerator / denominator);
    return wxString();
}

wxString PhotoMetadata::FormatGpsCoordinate(int which) const
{
    const float value = static_cast<float>(which == 32 ? latitude : longitude);
    if (value > 360.0f)
        return wxString();
    wxChar reference;
    if (which == 32)
        reference = value < 0 ? wxChar('S') : wxChar('N');
    else
        reference = value < 0 ? wxChar('W') : wxChar('E');
    return wxString::Format(wxT("%f %c"), std::fabs(value), reference);
}

wxString PhotoMetadata::LookupExifLabel(int value, const ExifValueLabel* table)
{
    for (const ExifValueLabel* entry = table; entry->label; ++entry)
        if (entry->value == value)
            return wxGetTranslation(entry->label);
    return wxString();
}

wxString PhotoMetadata::FormatProperties(int index) const
{
    switch (index) {
    case 0: return make;
    case 1: return model;
    case 2: return date.IsValid() ? date.Format(wxT("%c")) : wxString();
    case 3: return LookupExifLabel(orientation, OrientationLabels);
    case 4:
    case 24: return LookupExifLabel(flash, FlashLabels);
    case 5: return wxString::Format(wxT("%g mm"), focalLength);
    case 6: return FormatExposureTime(exposureNumerator, exposureDenominator);
    case 7: return wxString::Format(wxT("F %0.1f"), fNumber);
    case 8: return wxString::Format(wxT("%g"), subjectDistanceRange);
    case 9: return wxT("0");
    case 10: return wxString::Format(wxT("%g"), exposureBias);
    case 11: return LookupExifLabel(meteringMode, MeteringModeLabels);
    case 12: return LookupExifLabel(exposureProgram, ExposureProgramLabels);
    case 13:
    case 34: return wxString::Format(wxT("%d"), isoSpeed);
    case 15: return LookupExifLabel(lightSource, LightSourceLabels);
    case 16: return wxString::Format(wxT("%g"), xResolution);
    case 17: return wxString::Format(wxT("%g"), yResolution);
    case 18: return title;
    case 21: return userComment;
    case 22: return keywords;
    case 23:
        if (xResolution != 0 && yResolution != 0) {
            wxString text = wxGetTranslation(wxTRANSLATE("%g x %g DPI"));
            text.Replace(wxT("%g"), wxString::Format(wxT("%g"), xResolution), false);
            text.Replace(wxT("%g"), wxString::Format(wxT("%g"), yResolution), false);
            return text;
        }
        return wxGetTranslation(wxTRANSLATE("72 x 72 DPI"));
    case 25: return wxString::Format(wxT("%d"), flashEnergy);
    case 28: {
        // A translated text is never used as a format: the number is put in its place.
        wxString text = wxGetTranslation(wxTRANSLATE("%d bit"));
        text.Replace(wxT("%d"), wxString::Format(wxT("%d"), bitsPerPixel));
        return text;
    }
    case 29: return LookupExifLabel(colorSpace, ColorSpaceLabels);
    case 30: return wxString::Format(wxT("%d x %d"), width, height);
    case 31: return wxString::Format(wxT("%g"), exifVersion);
    case 32:
    case 33: return FormatGpsCoordinate(index);
    case 35: return description;
    default: return wxString();
    }
}

#pragma GCC diagnostic pop
