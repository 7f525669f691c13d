/*
 * Applies one-step library effects to an adjuster's working image and offers them by name. The
 * table links a name to a function; lookups and lists return pointers into it. A successful effect
 * is left open, so the caller has to commit or cancel it before applying another, or the second
 * would snapshot the first one's result.
 */
#include "photo/ImageEffects.h"

#include <algorithm>

#include "photo/ImageAdjuster.h"

namespace {

template <typename Operation>
bool ApplyEffect(ImageAdjuster& adjuster, Operation operation)
{
    adjuster.BeginEffect();
    try {
        operation(adjuster.Working());
    } catch (const Magick::Warning&) {
    } catch (const Magick::Exception&) {
        // A library error may leave a half-changed picture, so the kept one is put back and the
        // caller has nothing left to cancel.
        adjuster.CancelEffect();
        return false;
    }
    return true;
}

bool Charcoal(ImageAdjuster& a) { return ApplyEffect(a, [](Magick::Image& i) { i.charcoal(0, 1); }); }
bool Negate(ImageAdjuster& a) { return ApplyEffect(a, [](Magick::Image& i) { i.negate(false); }); }
bool OilPaint(ImageAdjuster& a) { return ApplyEffect(a, [](Magick::Image& i) { i.oilPaint(3); }); }
// The library makes the picture taller by twice the amplitude: 10 rows here, 50 for LargeWave.
bool Wave(ImageAdjuster& a) { return ApplyEffect(a, [](Magick::Image& i) { i.wave(5, 5); }); }
bool Texturize(ImageAdjuster& a) { return ApplyEffect(a, [](Magick::Image& i) { i.emboss(0, 1); }); }
bool Emboss(ImageAdjuster& a) { return ApplyEffect(a, [](Magick::Image& i) { i.shade(30, 30, true); }); }
bool Edge(ImageAdjuster& a) { return ApplyEffect(a, [](Magick::Image& i) { i.edge(0); }); }
bool LargeWave(ImageAdjuster& a) { return ApplyEffect(a, [](Magick::Image& i) { i.wave(25, 150); }); }

bool Grayscale(ImageAdjuster& a)
{
    return ApplyEffect(a, [](Magick::Image& i) {
        i.type(Magick::GrayscaleType);
        i.type(Magick::TrueColorType);
    });
}

bool Sepia(ImageAdjuster& a)
{
    return ApplyEffect(a, [](Magick::Image& i) {
        i.type(Magick::GrayscaleType);
        i.type(Magick::TrueColorType);
        // Raising red and lowering blue needs colour channels, hence the type change back. Mid
        // grey 128 of 255 becomes about 146, 128, 103.
        i.gamma(1.24, 1.0, 0.76);
    });
}

bool Raise(ImageAdjuster& a)
{
    return ApplyEffect(a, [](Magick::Image& i) {
        // One fortieth of the longer side: 100 pixels for 4000 x 3000, and 0 below 40.
        const size_t border = std::max(i.columns(), i.rows()) / 40;
        i.raise(Magick::Geometry(border, border, 0, 0), false);
    });
}

}  // namespace

const ImageEffectEntry ImageEffectTable[] = {
    {nullptr, wxTRANSLATE("None"), false},
    {Charcoal, wxTRANSLATE("Charcoal"), true},
    {Negate, wxTRANSLATE("Negate"), true},
    {OilPaint, wxTRANSLATE("Oil Paint"), true},
    {Wave, wxTRANSLATE("Wave"), true},
    {Texturize, wxTRANSLATE("Texturize"), true},
    {Emboss, wxTRANSLATE("Emboss"), true},
    {Grayscale, wxTRANSLATE("Grayscale"), true},
    {Sepia, wxTRANSLATE("Sepia"), true},
    {Edge, wxTRANSLATE("Edge"), false},
    {Raise, wxTRANSLATE("Raise"), false},
    {LargeWave, wxTRANSLATE("LargeWave"), false},
    {nullptr, wxString(), false},
};

const ImageEffectEntry* FindImageEffect(const wxString& name)
{
    // The loop stops at the terminator, so searching for an empty name gives null.
    for (const ImageEffectEntry* row = ImageEffectTable; !row->name.empty(); ++row)
        if (row->name == name)
            return row;
    return nullptr;
}

ZKListEffects BuildEffectList(const wxArrayString& skinNames)
{
    ZKListEffects effects;
    if (!skinNames.IsEmpty()) {
        for (const wxString& name : skinNames)
            if (const ImageEffectEntry* row = FindImageEffect(name))
                effects.push_back(row);
        // Returned even when no name was known: the defaults stand in for an empty name list, not
        // for an empty result.
        return effects;
    }
    for (const ImageEffectEntry* row = ImageEffectTable; !row->name.empty(); ++row)
        if (row->offeredByDefault)
            effects.push_back(row);
    return effects;
}
