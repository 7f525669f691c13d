/*
 * Edits one photo by keeping a base image and rendering a working image from it. A setter stores
 * its value and calls Rebuild, which starts over from the base or its straightened copy. Crop,
 * red-eye removal and resizing change base and working image alike, allowing for the turns between
 * them. Auto-enhance, export and a committed effect make the working image the new base and reset
 * the settings. Guard turns library exceptions into false and a message.
 */
#include "photo/ImageAdjuster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>

#include "photo/PreviewSampler.h"
#include "photo/RedEyePass.h"

namespace {

// The contrast midpoint is half the channel range of the library build.
constexpr double kQuantumRange = static_cast<double>((1ULL << MAGICKCORE_QUANTUM_DEPTH) - 1);

void InitializeLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

bool IsValid(const Magick::Image& image) { return image.columns() > 0 && image.rows() > 0; }

wxRect ClipTo(const wxRect& rect, const Magick::Image& image)
{
    return rect.Intersect(wxRect(0, 0, static_cast<int>(image.columns()), static_cast<int>(image.rows())));
}

Magick::Geometry CutGeometry(const wxRect& rect)
{
    return Magick::Geometry(static_cast<size_t>(rect.width), static_cast<size_t>(rect.height), rect.x, rect.y);
}

// A library crop keeps the old canvas size and an offset in the page data; resetting the page
// makes the cut a plain picture starting at 0, 0 for the operations that follow.
void CutTo(Magick::Image& image, const wxRect& rect)
{
    image.crop(CutGeometry(rect));
    image.page(Magick::Geometry(static_cast<size_t>(rect.width), static_cast<size_t>(rect.height), 0, 0));
}

}  // namespace

ImageAdjuster::ImageAdjuster() : loaded(false), changed(false), reoriented(false)
{
    InitializeLibrary();
    ResetSettings();
}

// Warning derives from Exception, so it has to be caught first, or a mere warning would count as a
// failure. A success clears lastError, so the message belongs to the latest guarded operation.
template <typename Operation>
bool ImageAdjuster::Guard(Operation operation)
{
    try {
        operation();
    } catch (const Magick::Warning&) {
        // Warnings (an unknown profile, say) leave a usable result.
    } catch (const Magick::Exception& error) {
        lastError = wxString::FromUTF8(error.what());
        return false;
    } catch (const std::bad_alloc&) {
        lastError = wxT("Not enough memory for this image.");
        return false;
    }
    lastError.clear();
    return true;
}

void ImageAdjuster::ResetSettings()
{
    brightness = saturation = contrast = sharpen = temperature = tint = 0;
    straightenAngle = 0.0;
    mirrored = flipped = false;
    quarterTurns = 0;
}

int ImageAdjuster::Width() const { return static_cast<int>(working.columns()); }

int ImageAdjuster::Height() const { return static_cast<int>(working.rows()); }

bool ImageAdjuster::HasBase() const { return IsValid(base); }

Magick::Image ImageAdjuster::FromWxImage(const wxImage& image)
{
    Magick::Image result;
    if (!image.IsOk() || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return result;
    result.read(static_cast<size_t>(image.GetWidth()), static_cast<size_t>(image.GetHeight()), "RGB",
                Magick::CharPixel, image.GetData());
    return result;
}

wxImage ImageAdjuster::ToWxImage(const Magick::Image& image)
{
    if (!IsValid(image))
        return wxImage();
    const size_t width = image.columns();
    const size_t height = image.rows();
    // Allocated with malloc because wxImage takes the buffer over and releases it with free; until
    // then the catch below has to free it.
    auto* buffer = static_cast<unsigned char*>(malloc(width * height * 3));
    if (!buffer)
        throw std::bad_alloc();
    try {
        const_cast<Magick::Image&>(image).write(0, 0, width, height, "RGB", Magick::CharPixel, buffer);
    } catch (...) {
        free(buffer);
        throw;
    }
    return wxImage(static_cast<int>(width), static_cast<int>(height), buffer, false);
}

// Reverses Rebuild's turns and reflections for a rectangle. With a 400 x 300 base turned once, the
// working image is 300 x 400, and the rectangle at 10, 20 of size 50 x 60 becomes x = 20, y = 300
// - 10 - 50 = 240, size 60 x 50. Odd turns swap width and height.
wxRect ImageAdjuster::MapToBase(const wxRect& rect, int baseWidth, int baseHeight, int turns, bool mirror,
                                bool flip)
{
    const bool sideways = (turns & 1) != 0;
    const int workingWidth = sideways ? baseHeight : baseWidth;
    const int workingHeight = sideways ? baseWidth : baseHeight;
    int x = rect.x;
    int y = rect.y;
    // The reflections were applied after the turn, the flip last: undo them in the reverse order.
    if (flip)
        y = workingHeight - y - rect.height;
    if (mirror)
        x = workingWidth - x - rect.width;
    switch (turns & 3) {
    case 1: return wxRect(y, baseHeight - x - rect.width, rect.height, rect.width);
    case 2: return wxRect(baseWidth - x - rect.width, baseHeight - y - rect.height, rect.width, rect.height);
    case 3: return wxRect(baseWidth - y - rect.height, x, rect.height, rect.width);
    default: return wxRect(x, y, rect.width, rect.height);
    }
}

void ImageAdjuster::SetImage(const wxImage& image)
{
    ResetSettings();
    Guard([&] {
        // Emptied first, so a failed conversion leaves no picture of the previous photo behind.
        working = Magick::Image();
        working = FromWxImage(image);
    });
    base = working;
    baseChars = IsValid(base) ? image : wxImage();
    straightened = Magick::Image();
    snapshot = Magick::Image();
    loaded = true;
    changed = false;
    reoriented = false;
}

// The caller's image is written only after the conversion has worked. The settings are already in
// the exported pixels, so they return to neutral with the new base; reoriented stays, as it covers
// the time since loading.
bool ImageAdjuster::ExportToImage(wxImage& image)
{
    if (!loaded)
        return false;
    wxImage result;
    if (!Guard([&] { result = ToWxImage(working); }) || !result.IsOk())
        return false;
    image = result;
    base = working;
    baseChars = result;
    straightened = Magick::Image();
    ResetSettings();
    changed = false;
    return true;
}

wxBitmap ImageAdjuster::Render(int width, int height) const
{
    if (!loaded || !IsValid(working))
        return wxNullBitmap;
    wxImage image;
    try {
        image = ToWxImage(working);
    } catch (...) {
        return wxNullBitmap;
    }
    if (!image.IsOk())
        return wxNullBitmap;
    if (width > 0 && height > 0)
        image.Rescale(width, height, wxIMAGE_QUALITY_NORMAL);
    return wxBitmap(image);
}

// False means that no new picture was rendered: the value was unchanged, there is no base, or the
// library failed. In the last two cases the new value stays stored.
bool ImageAdjuster::SetSetting(int& setting, int value)
{
    if (setting == value)
        return false;
    setting = value;
    return Rebuild();
}

bool ImageAdjuster::SetBrightness(int value) { return SetSetting(brightness, value); }
bool ImageAdjuster::SetSaturation(int value) { return SetSetting(saturation, value); }
bool ImageAdjuster::SetContrast(int value) { return SetSetting(contrast, value); }
bool ImageAdjuster::SetSharpen(int value) { return SetSetting(sharpen, value); }
bool ImageAdjuster::SetTemperature(int value) { return SetSetting(temperature, value); }
bool ImageAdjuster::SetTint(int value) { return SetSetting(tint, value); }

bool ImageAdjuster::RotateLeft()
{
    quarterTurns = quarterTurns == 0 ? 3 : quarterTurns - 1;
    reoriented = reoriented || HasBase();
    return Rebuild();
}

bool ImageAdjuster::RotateRight()
{
    quarterTurns = quarterTurns == 3 ? 0 : quarterTurns + 1;
    reoriented = reoriented || HasBase();
    return Rebuild();
}

bool ImageAdjuster::ToggleMirror()
{
    mirrored = !mirrored;
    reoriented = reoriented || HasBase();
    return Rebuild();
}

bool ImageAdjuster::ToggleFlip()
{
    flipped = !flipped;
    reoriented = reoriented || HasBase();
    return Rebuild();
}

// Starting from the base keeps repeated changes from adding up. The assignment shares the pixels,
// and the library copies them before the first change, so the base stays intact.
bool ImageAdjuster::Rebuild()
{
    if (!HasBase())
        return false;
    return Guard([&] {
        working = straightenAngle == 0.0 ? base : straightened;
        working.rotate(quarterTurns * 90.0);
        if (mirrored)
            working.flop();
        if (flipped)
            working.flip();
        // 100 is the neutral percentage: brightness 20 gives 120, and saturation -100 gives 0,
        // which is grey.
        if (brightness != 0 || saturation != 0)
            working.modulate(100.0 + brightness, 100.0 + saturation, 100.0);
        if (contrast != 0)
            working.sigmoidalContrast(contrast > 0, std::abs(contrast), kQuantumRange / 2.0);
        // Radius and sigma follow the longer side, so the effect keeps its proportion to the
        // picture at different sizes. At 3000 pixels sharpening uses 6 and 5; a sharpen value of
        // -2 blurs with 50 and 5.
        const double f = static_cast<double>(std::max(working.columns(), working.rows()));
        if (sharpen > 0)
            working.unsharpmask(f * 0.002, f / 600.0, sharpen, 0.0);
        else if (sharpen < 0)
            working.blur(f / 60.0, f * std::abs(sharpen) / 1200.0);
        // Temperature moves red and blue in opposite directions; tint moves green against both.
        // Temperature 5 gives the gammas 0.6, 1.0 and 1.4, and tint 5 gives 0.8, 1.2 and 0.8. A
        // gamma above 1 brightens its channel.
        const double g = temperature * 0.08;
        const double h = tint * 0.04;
        working.gamma(1.0 - g - h, 1.0 + h, 1.0 + g - h);
        changed = true;
    });
}

bool ImageAdjuster::SetStraighten(double degrees)
{
    if (!HasBase() || degrees == straightenAngle)
        return false;
    straightenAngle = degrees;
    if (degrees == 0.0)
        return Rebuild();
    // The trim keeps the proportions of the picture as shown, measured before the quarter turns: the
    // straightened image is the base's, which the turns have not touched yet.
    double shownWidth = static_cast<double>(working.columns());
    double shownHeight = static_cast<double>(working.rows());
    if (quarterTurns & 1)
        std::swap(shownWidth, shownHeight);
    if (shownWidth <= 0 || shownHeight <= 0) {
        shownWidth = static_cast<double>(base.columns());
        shownHeight = static_cast<double>(base.rows());
    }
    const double ratio = shownWidth / shownHeight;
    const double radians = degrees * 3.141592653589793 / 180.0;
    const bool made = Guard([&] {
        const wxImage source = ToWxImage(base);
        const wxImage rotated =
            source.Rotate(-radians, wxPoint(source.GetWidth() / 2, source.GetHeight() / 2), true, nullptr);
        // Turning makes empty corners, so the height loses the inset at top and bottom. For 5
        // degrees on a 1200 x 800 picture the inset is 104, the height 800 - 208 = 592 and the
        // width 592 * 1.5 = 888. The clamps keep steep angles from giving a cut below one pixel or
        // larger than the canvas.
        const int inset = static_cast<int>(std::tan(std::fabs(radians)) * shownWidth);
        const int rows = static_cast<int>(base.rows());
        const int height = std::clamp(rows - 2 * inset, 1, rotated.GetHeight());
        const int width = std::clamp(static_cast<int>(height * ratio), 1, rotated.GetWidth());
        // The cut is centred on the turned picture, so no corner of the enlarged canvas shows.
        const wxRect cut((rotated.GetWidth() - width) / 2, (rotated.GetHeight() - height) / 2, width, height);
        straightened = FromWxImage(rotated.GetSubImage(cut));
    });
    if (!made) {
        // Back to zero, so the next Rebuild starts from the base and not from a straightened copy
        // that does not match the angle.
        straightenAngle = 0.0;
        return false;
    }
    return Rebuild();
}

bool ImageAdjuster::AutoEnhance()
{
    if (!IsValid(working))
        return false;
    if (!Guard([&] { working.normalize(); }))
        return false;
    // The normalised picture already contains the settings; keeping them would apply them twice at
    // the next Rebuild.
    base = working;
    baseChars = wxImage();
    straightened = Magick::Image();
    ResetSettings();
    changed = true;
    return true;
}

// The working image already comes from the straightened picture, so just the starting point
// changes here. Callers need this before MapToBase, which knows turns and reflections but no
// angle.
void ImageAdjuster::FoldStraighten()
{
    if (straightenAngle != 0.0) {
        base = straightened;
        baseChars = wxImage();
        straightenAngle = 0.0;
    }
}

bool ImageAdjuster::Crop(const wxRect& rect)
{
    if (!HasBase())
        return false;
    FoldStraighten();
    const wxRect cut = ClipTo(rect, working);
    if (cut.IsEmpty())
        return false;
    // The same region is cut from both images, so the working image needs no new rendering and the
    // settings stay adjustable.
    const wxRect onBase = ClipTo(MapToBase(cut, static_cast<int>(base.columns()), static_cast<int>(base.rows()),
                                           quarterTurns, mirrored, flipped),
                                 base);
    if (onBase.IsEmpty())
        return false;
    // Cleared before the guarded calls, since a failure after the first cut has already changed
    // the base.
    baseChars = wxImage();
    if (!Guard([&] {
            CutTo(base, onBase);
            CutTo(working, cut);
        }))
        return false;
    straightened = base;
    changed = true;
    return true;
}

bool ImageAdjuster::RemoveRedEye(const wxRect& rect)
{
    if (!HasBase())
        return false;
    FoldStraighten();
    const wxRect area = ClipTo(rect, working);
    if (area.IsEmpty())
        return false;
    const wxRect onBase = MapToBase(area, static_cast<int>(base.columns()), static_cast<int>(base.rows()),
                                    quarterTurns, mirrored, flipped);
    baseChars = wxImage();
    if (!Guard([&] {
            RemoveRedEyeByRow(base, onBase.x, onBase.y, onBase.width, onBase.height);
            RemoveRedEyeByRow(working, area.x, area.y, area.width, area.height);
        }))
        return false;
    straightened = base;
    changed = true;
    return true;
}

bool ImageAdjuster::Resize(int width, int height)
{
    if (!HasBase())
        return false;
    FoldStraighten();
    // The size is the shown picture's; the base lies a quarter turn away from it when the turns are odd.
    const bool sideways = (quarterTurns & 1) != 0;
    baseChars = wxImage();
    if (!Guard([&] {
            working.resize(Magick::Geometry(static_cast<size_t>(std::max(width, 0)),
                                            static_cast<size_t>(std::max(height, 0))));
            base.resize(Magick::Geometry(static_cast<size_t>(std::max(sideways ? height : width, 0)),
                                         static_cast<size_t>(std::max(sideways ? width : height, 0))));
        }))
        return false;
    straightened = base;
    changed = true;
    return true;
}

bool ImageAdjuster::BuildPreview(ImageAdjuster& preview, int width, int height, wxRect visible) const
{
    if (!loaded || !HasBase())
        return false;
    // Every other holder of the last preview picture lets go, so it is the preview's alone to write over:
    // nothing but these writes changes it (a change to the base or working image copies it first), so
    // it is still what reading a picture of its size made, and making and clearing a new one is skipped.
    preview.working = preview.base = preview.straightened = preview.snapshot = Magick::Image();
    preview.baseChars = wxImage();
    try {
        if (!baseChars.IsOk())
            baseChars = ToWxImage(base);
        // The old preview picture is reused when the sampler can write into it; otherwise a new
        // one is made and kept in sampled for the next call.
        const bool written = IsValid(preview.sampled) &&
            SamplePreviewInto(preview.sampled, baseChars, quarterTurns, mirrored, flipped, width, height, visible);
        if (!written) {
            preview.sampled = Magick::Image();
            preview.SetImage(SamplePreview(baseChars, quarterTurns, mirrored, flipped, width, height, visible));
            preview.sampled = preview.base;
        }
    } catch (...) {
        preview.sampled = Magick::Image();
        return false;
    }
    // Turns and reflections were handed to the sampler, so they stay neutral here and just the
    // colour and sharpness settings are copied; copying them too would make Rebuild apply them
    // again.
    preview.ResetSettings();
    preview.working = preview.sampled;
    preview.base = preview.working;
    preview.loaded = true;
    preview.changed = false;
    preview.reoriented = false;
    preview.brightness = brightness;
    preview.saturation = saturation;
    preview.contrast = contrast;
    preview.sharpen = sharpen;
    preview.temperature = temperature;
    preview.tint = tint;
    preview.Rebuild();
    return true;
}

void ImageAdjuster::BeginEffect() { snapshot = working; }

void ImageAdjuster::CommitEffect()
{
    // The effect was applied on top of the rendered settings, which become fixed in the new base
    // and cannot be moved back afterwards.
    base = working;
    baseChars = wxImage();
    straightened = Magick::Image();
    snapshot = Magick::Image();
    ResetSettings();
    changed = true;
}

// The effect changed neither the base nor the settings, so restoring the working image is enough.
// Without a valid snapshot the working image is left alone.
void ImageAdjuster::CancelEffect()
{
    if (IsValid(snapshot))
        working = snapshot;
    snapshot = Magick::Image();
}
