// One photo inside the editor with its adjustments: the image the settings start from (the base), the
// result (the working image) and the value of every setting. Each change renders the working image again
// from the base in one fixed order, so a setting can be moved back and forth without loss. GUI thread.
#pragma once

#include <Magick++.h>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

class ImageAdjuster
{
public:
    ImageAdjuster();

    int Width() const;
    int Height() const;
    bool IsLoaded() const { return loaded; }
    bool IsChanged() const { return changed; }

    void SetImage(const wxImage& image);
    // The working image into the image; it becomes the new base and the settings return to neutral.
    bool ExportToImage(wxImage& image);
    // The working image, rescaled to width x height when both are non-zero; the null bitmap when empty.
    wxBitmap Render(int width, int height) const;

    bool SetBrightness(int value);
    bool SetSaturation(int value);
    bool SetContrast(int value);
    bool SetSharpen(int value);
    bool SetTemperature(int value);
    bool SetTint(int value);
    bool RotateLeft();
    bool RotateRight();
    bool ToggleMirror();
    bool ToggleFlip();
    bool SetStraighten(double degrees);

    bool AutoEnhance();
    // Rectangles are in pixels of the working image; they are cut to it.
    bool Crop(const wxRect& rect);
    bool RemoveRedEye(const wxRect& rect);
    bool Resize(int width, int height);

    // Builds the preview of the visible part of this photo zoomed to width x height.
    bool BuildPreview(ImageAdjuster& preview, int width, int height, wxRect visible) const;

    // An effect keeps the working image first, changes it, and is then committed or cancelled.
    void BeginEffect();
    Magick::Image& Working() { return working; }
    void CommitEffect();
    void CancelEffect();

    bool Rebuild();

    // Whether the pixels were turned or mirrored since the photo was loaded: a save then marks them upright.
    bool IsReoriented() const { return reoriented; }
    // The library's message for the last operation that failed; empty after one that worked.
    const wxString& GetLastError() const { return lastError; }

    int GetBrightness() const { return brightness; }
    int GetSaturation() const { return saturation; }
    int GetContrast() const { return contrast; }
    int GetSharpen() const { return sharpen; }
    int GetTemperature() const { return temperature; }
    int GetTint() const { return tint; }
    double GetStraighten() const { return straightenAngle; }
    int GetQuarterTurns() const { return quarterTurns; }
    bool IsMirrored() const { return mirrored; }
    bool IsFlipped() const { return flipped; }
    const Magick::Image& GetBase() const { return base; }
    const Magick::Image& GetWorking() const { return working; }

    static Magick::Image FromWxImage(const wxImage& image);
    static wxImage ToWxImage(const Magick::Image& image);
    // The working-image rectangle on the base, through the inverse reflections and quarter turns.
    static wxRect MapToBase(const wxRect& rect, int baseWidth, int baseHeight, int quarterTurns, bool mirrored,
                            bool flipped);

private:
    void ResetSettings();
    bool SetSetting(int& setting, int value);
    bool HasBase() const;
    void FoldStraighten();
    // Runs a library operation; a failure keeps its message and gives false.
    template <typename Operation>
    bool Guard(Operation operation);

    Magick::Image working;
    Magick::Image base;
    Magick::Image straightened;
    Magick::Image snapshot;
    // The base in 8-bit channels, which previews are sampled from: the picture SetImage was given or
    // ExportToImage gave (shared, as the toolkit shares pictures), else made when a preview wants it.
    // Empty once the base changes.
    mutable wxImage baseChars;
    // The last preview picture as read; the base and working image start as copies of it.
    Magick::Image sampled;
    bool loaded;
    bool changed;
    int brightness;
    int saturation;
    int contrast;
    int sharpen;
    int temperature;
    int tint;
    double straightenAngle;
    bool mirrored;
    bool flipped;
    int quarterTurns;
    bool reoriented;
    wxString lastError;
};
