// The EXIF, IPTC and XMP metadata of one JPEG photo: read through Exiv2, the user's fields and the
// position written back, and single values formatted for display.
#pragma once
#include <wx/datetime.h>
#include <wx/string.h>

namespace Exiv2 {
class Image;
class DataBuf;
}
class PhotoFileHead;

struct ExifValueLabel {
    int value;
    const char* label;  // ASCII, the catalogue's key
};

struct GpsDms {
    int degrees = 0;
    int minutes = 0;
    int seconds = 0;
    wxChar reference = 0;
};

struct RationalPair {
    int numerator;
    int denominator;
};

extern const ExifValueLabel FlashLabels[];
extern const ExifValueLabel ExposureProgramLabels[];
extern const ExifValueLabel MeteringModeLabels[];
extern const ExifValueLabel LightSourceLabels[];
extern const ExifValueLabel ColorSpaceLabels[];
extern const ExifValueLabel OrientationLabels[];

class PhotoMetadata {
public:
    explicit PhotoMetadata(const wxString& path);
    ~PhotoMetadata();

    // True for a JPEG file with EXIF data; the date is filled in every case.
    bool Read();
    // Read's results for the fields a library row keeps (date, position, title, description, keywords),
    // without the camera's settings.
    bool ReadLibraryFields();
    // Writes position, title, description, keywords and rating where they differ from the file's own;
    // everything else in the file stays as it is.
    bool Write();
    wxString FormatProperties(int index) const;

    static wxDateTime ParseExifDate(const wxString& text);
    // The same; `parts` gets the local date and time the moment was made from, all 0 for none.
    static wxDateTime ParseExifDate(const wxString& text, long parts[6]);
    static double ParseRational(const wxString& text);
    static RationalPair ParseRationalPair(const wxString& text);
    static GpsDms ParseGpsCoordinate(const wxString& value, const wxString& reference);
    static double GpsToDecimal(const GpsDms& dms);
    // The coordinate of a GPS text in degrees, seconds with their fraction (ParseGpsCoordinate's whole
    // seconds lose up to about 30 m).
    static double GpsDegrees(const wxString& value, const wxString& reference);
    static GpsDms GpsFromDecimal(double value, bool isLatitude);
    static wxString FormatExposureTime(int numerator, int denominator);
    wxString FormatGpsCoordinate(int which) const;
    // The table ends with an entry whose label is null.
    static wxString LookupExifLabel(int value, const ExifValueLabel* table);
    static wxDateTime GetModificationTime(const wxString& path);

    // The file's modification time when the caller has it already (from the look at its size); the
    // reads take it from the file while it is invalid.
    wxDateTime fileTime;
    // The file's leading bytes when the caller has read them (with its size); the reads then take the
    // metadata from these instead of opening the file.
    const PhotoFileHead* head = nullptr;

    bool hasExif = false;
    // True once XMP or IPTC data was found, with or without EXIF data: the user's fields were read.
    bool hasXmpOrIptc = false;
    // True when the file holds a rating ("Xmp.xmp.Rating"): a photo without one reads as 0.
    bool hasRating = false;
    wxString make;
    wxString model;
    wxDateTime date;
    // The local year, month (1-12), day, hour, minute and second `date` was made from when the camera's
    // text gave it; all 0 when it came from anywhere else. The same parts make the same moment again.
    long dateParts[6] = {};
    int orientation = 0;
    int flash = 0;
    double focalLength = 0;
    int exposureNumerator = 0;
    int exposureDenominator = 0;
    double fNumber = 0;
    double subjectDistanceRange = 0;
    double exposureBias = 0;
    int meteringMode = 0;
    int exposureProgram = 0;
    int isoSpeed = 0;
    int colorSpace = 0;
    int lightSource = 0;
    double xResolution = 0;
    double yResolution = 0;
    int resolutionUnit = 0;
    int flashEnergy = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int compression = 0;
    wxString title;
    wxString keywords;
    wxString description;
    int rating = 0;
    wxString artist;
    wxString userComment;
    double exifVersion = 0;
    double latitude = 361.0;
    double longitude = 361.0;
    GpsDms longitudeDms;
    GpsDms latitudeDms;
    int ratingScale = 5;
    wxString path;

private:
    bool ReadFields(bool allFields);
    bool ReadExifFields(Exiv2::Image& image, bool allFields);
    void ReadUserFields(const Exiv2::Image& image);
    // The photo's new content holds the position (when written) and the user's texts as they are here.
    bool ReadsBackAsWritten(const Exiv2::DataBuf& edited, bool positionWritten) const;
    wxDateTime FileTime() const;
};
