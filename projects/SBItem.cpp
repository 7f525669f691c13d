/*
 * Reads, draws and writes the elements of a page, whose places and sizes are kept as whole page
 * units and multiplied by the canvas scale only for drawing. Values from a file are clamped or
 * mapped while they are read. A picture keeps its last scaled part between repaints, and a text
 * rebuilds its font when the scale changes. A text's size is a result of drawing, so it is current
 * only after Draw.
 */
#include "projects/SBItem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <wx/dc.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "app/common/XmlUtilities.h"
#include "views/NearestRegionScale.h"

namespace {

// Coordinates and sizes beyond this many page units mean nothing on any paper; keeping them below it
// keeps every scaled product inside an int.
const long COORDINATE_LIMIT = 1000000;
const long TEXT_SIZE_LIMIT = 10000;
const int POINT_SIZE_LIMIT = 2000;

// 5000000 becomes 1000000. Negative values stay, since an element may begin left of or above the
// page; a negative width or height gets through as well, and SBImage::Draw skips it.
int ReadCoordinate(const wxXmlNode* node, const wxString& name)
{
    return static_cast<int>(std::clamp(XmlGetIntProperty(node, name), -COORDINATE_LIMIT, COORDINATE_LIMIT));
}

// Truncates towards zero: 15 at 0.5 gives 7, and -15 gives -7.
int Scaled(int value, float scale)
{
    const double product = static_cast<double>(static_cast<float>(value) * scale);
    // Converting a double outside the range of int is undefined, so such products end at the
    // nearest limit. The negated test also catches a NaN, which fails every comparison and ends as
    // INT_MIN.
    if (!(product > INT_MIN && product < INT_MAX))
        return product > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(product);
}

wxString Number(long value) { return wxString::Format(wxT("%ld"), value); }

void AddNumber(wxXmlNode* node, const wxString& name, long value) { node->AddAttribute(name, Number(value)); }

}  // namespace

SBItem::~SBItem() = default;

// The right edge can fall short of the scaled edge: x 3 and width 3 at 0.5 give 1 + 1 = 2,
// although 6 at 0.5 is 3.
wxRect SBItem::GetRect(float scale) const
{
    return wxRect(Scaled(x, scale), Scaled(y, scale), Scaled(width, scale), Scaled(height, scale));
}

SBImage::SBImage(const wxString& path, int imageKind, int left, int top) : kind(imageKind)
{
    x = left;
    y = top;
    Load(path);
    // A picture that did not load keeps the size 0 by 0 and reports false from IsOk.
    if (image.IsOk()) {
        width = image.GetWidth();
        height = image.GetHeight();
    }
}

SBImage::SBImage(const wxString& folder, const wxXmlNode* node)
    : kind(node->GetName() == wxT("Image") ? SBTYPE_IMAGE : SBTYPE_CLIPART)
{
    // Place and size are read before the names are checked, so they survive a picture that cannot
    // be loaded.
    x = ReadCoordinate(node, wxT("PosX"));
    y = ReadCoordinate(node, wxT("PosY"));
    width = ReadCoordinate(node, wxT("Width"));
    height = ReadCoordinate(node, wxT("Height"));
    const wxString name = node->GetAttribute(wxT("Name"));
    if (!IsPlainFileName(name))
        return;
    wxFileName path(folder, name);
    if (kind != SBTYPE_IMAGE) {
        const wxString category = node->GetAttribute(wxT("Category"));
        if (!IsPlainFileName(category))
            return;
        // Clip art lies one folder deeper, in the folder named by its category; ToXml takes the
        // category from there again.
        path.AppendDir(category);
    }
    Load(path.GetFullPath());
}

void SBImage::Load(const wxString& path)
{
    // Set before the check for the file, so a missing picture keeps its name and is written back
    // by ToXml.
    file = wxFileName(path);
    if (!wxFileName::FileExists(path))
        return;
    // Silences the toolkit's messages while loading; a damaged file shows only in IsOk.
    wxLogNull quiet;
    image.LoadFile(path, wxBITMAP_TYPE_ANY);
}

wxXmlNode* SBImage::ToXml() const
{
    const bool photo = kind == SBTYPE_IMAGE;
    auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, photo ? wxT("Image") : wxT("Clipart"));
    if (!photo) {
        // The last folder of the path is the category: "clips/animals/cat.png" is written as
        // Category "animals" and Name "cat.png".
        const wxArrayString& dirs = file.GetDirs();
        node->AddAttribute(wxT("Category"), dirs.IsEmpty() ? wxString() : dirs.Last());
    }
    node->AddAttribute(wxT("Name"), file.GetFullName());
    AddNumber(node, wxT("PosX"), x);
    AddNumber(node, wxT("PosY"), y);
    AddNumber(node, wxT("Width"), width);
    AddNumber(node, wxT("Height"), height);
    return node;
}

// Scales the visible part of the picture, or takes it from the cache, and paints it at its place.
// Nothing is drawn without a picture, with an empty or negative size, or outside the device.
void SBImage::Draw(wxDC& dc, float scale)
{
    if (!image.IsOk())
        return;
    const wxRect rect = GetRect(scale);
    if (rect.width < 1 || rect.height < 1)
        return;
    // Only the part inside the device is resampled: an element far larger than the page costs no more
    // than the page.
    const wxSize device = dc.GetSize();
    // The element's rectangle is in logical coordinates, so the device's area is converted to them
    // before the two are intersected.
    const wxRect area(dc.DeviceToLogicalX(0), dc.DeviceToLogicalY(0), dc.DeviceToLogicalXRel(device.x),
        dc.DeviceToLogicalYRel(device.y));
    wxRect visible = rect.Intersect(area);
    if (visible.IsEmpty())
        return;
    // The part counts from the scaled picture's own corner: at x -50, 200 wide, on a device from 0
    // to 100, the visible part begins at 50 and is 100 wide.
    const wxRect part(visible.x - rect.x, visible.y - rect.y, visible.width, visible.height);
    // Size and part are enough to know the cached pixels, as the picture itself is loaded only in
    // the constructors.
    const bool kept = cachedSize == rect.GetSize() && cachedPart == part;
    // Pictures with alpha or a mask, and devices without a cairo context, take the bitmap way
    // below.
    if (cairo_t* context = image.HasAlpha() || image.HasMask() ? nullptr : PixelCairoContextOf(dc)) {
        if (!kept || !cachedSurface) {
            cachedSurface = ScaleRegionNearestSurface(image, rect.GetSize(), part);
            // Both caches share one size and part. The one not refilled is dropped, or it would
            // later pass for the new part.
            cachedBitmap = wxBitmap();
            cachedSize = rect.GetSize();
            cachedPart = part;
        }
        if (cachedSurface)
            PaintSurface(context, cachedSurface.get(), visible.x, visible.y);
        return;
    }
    if (!kept || !cachedBitmap.IsOk()) {
        cachedBitmap = wxBitmap(ScaleRegionNearest(image, rect.GetSize(), part));
        cachedSurface.reset();
        cachedSize = rect.GetSize();
        cachedPart = part;
    }
    if (cachedBitmap.IsOk())
        dc.DrawBitmap(cachedBitmap, visible.x, visible.y, false);
}

// Codes within the toolkit's range of families stay; others, such as 0, become 70. MakeFont casts
// the result straight to the toolkit's type, so it has to be a valid one.
int MapFontFamilyCode(long code)
{
    return code >= wxFONTFAMILY_DEFAULT && code <= wxFONTFAMILY_TELETYPE ? static_cast<int>(code)
                                                                         : SBFONT_FAMILY_DEFAULT;
}

int MapFontStyleCode(long code)
{
    return code == wxFONTSTYLE_ITALIC || code == wxFONTSTYLE_SLANT ? static_cast<int>(code) : SBFONT_STYLE_NORMAL;
}

// MakeFont translates these codes by comparison instead of casting them, as it does for family and
// style.
int MapFontWeightCode(long code)
{
    // The old light, normal and bold codes.
    return code == 91 || code == SBFONT_WEIGHT_BOLD ? static_cast<int>(code) : SBFONT_WEIGHT_NORMAL;
}

// Draw passes the result to DrawLabel as alignment flags: 2304 is 256 + 2048, centred both ways.
// Any other combination becomes left.
int MapAlignmentCode(long code)
{
    return code == SBALIGN_RIGHT || code == SBALIGN_CENTRE ? static_cast<int>(code) : SBALIGN_LEFT;
}

SBText::SBText(const wxString& faceName, int textSize, float scale, bool bold, bool italic, bool underlined,
    int alignment, const wxColour& textColour, int left, int top)
    : size(textSize), fontScale(scale), face(faceName), style(italic ? SBFONT_STYLE_ITALIC : SBFONT_STYLE_NORMAL),
      weight(bold ? SBFONT_WEIGHT_BOLD : SBFONT_WEIGHT_NORMAL), underline(underlined), hasFont(true),
      colour(textColour), align(MapAlignmentCode(alignment))
{
    x = left;
    y = top;
    // A provisional size, replaced by the measured one at the first Draw.
    width = 15;
    height = 15;
    MakeFont();
}

SBText::SBText(const wxXmlNode* node, float scale) : fontScale(scale)
{
    x = ReadCoordinate(node, wxT("PosX"));
    y = ReadCoordinate(node, wxT("PosY"));
    align = MapAlignmentCode(XmlGetIntProperty(node, wxT("Align")));
    // The child elements may come in any order. Without a "Font" the text has no font of its own,
    // and without a "Color" it stays black.
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString& name = child->GetName();
        if (name == wxT("Font")) {
            face = child->GetAttribute(wxT("Face"));
            family = MapFontFamilyCode(XmlGetIntProperty(child, wxT("Family")));
            style = MapFontStyleCode(XmlGetIntProperty(child, wxT("Style")));
            weight = MapFontWeightCode(XmlGetIntProperty(child, wxT("Weight")));
            underline = XmlGetIntProperty(child, wxT("Underline")) > 0;
            size = static_cast<int>(std::clamp(XmlGetIntProperty(child, wxT("Size")), 0L, TEXT_SIZE_LIMIT));
            hasFont = true;
            MakeFont();
        } else if (name == wxT("Color")) {
            auto channel = [child](const wxChar* key) {
                // 300 becomes 255 and -5 becomes 0; a plain cast would wrap around instead.
                return static_cast<unsigned char>(std::clamp(XmlGetIntProperty(child, key), 0L, 255L));
            };
            colour = wxColour(channel(wxT("Red")), channel(wxT("Green")), channel(wxT("Blue")));
        } else if (name == wxT("String")) {
            text = child->GetNodeContent();
        }
    }
}

// Builds the font anew from the stored fields, so whoever changes one of them has to call this
// afterwards.
void SBText::MakeFont()
{
    // Size 12 at 1.5 gives 18 points; at 0.05 the product truncates to 0 and is raised to 1.
    const int points = std::clamp(Scaled(size, fontScale), 1, POINT_SIZE_LIMIT);
    wxFontInfo info(points);
    info.Family(static_cast<wxFontFamily>(family))
        .Style(static_cast<wxFontStyle>(style))
        .Weight(weight == SBFONT_WEIGHT_BOLD ? wxFONTWEIGHT_BOLD
                : weight == 91               ? wxFONTWEIGHT_LIGHT
                                             : wxFONTWEIGHT_NORMAL)
        .Underlined(underline);
    // Without a face name the toolkit chooses one from the family.
    if (!face.IsEmpty())
        info.FaceName(face);
    font = wxFont(info);
}

void SBText::SetSize(int value, float scale)
{
    size = static_cast<int>(std::clamp(static_cast<long>(value), 0L, TEXT_SIZE_LIMIT));
    fontScale = scale;
    // A text without a font only remembers the size. The setters for face, bold, italic and
    // underline give it a font instead.
    if (hasFont)
        MakeFont();
}

void SBText::ApplyScale(float scale)
{
    fontScale = scale;
    if (hasFont)
        MakeFont();
}

void SBText::SetFaceName(const wxString& value)
{
    face = value;
    hasFont = true;
    MakeFont();
}

void SBText::SetBold(bool on)
{
    weight = on ? SBFONT_WEIGHT_BOLD : SBFONT_WEIGHT_NORMAL;
    hasFont = true;
    MakeFont();
}

void SBText::SetItalic(bool on)
{
    style = on ? SBFONT_STYLE_ITALIC : SBFONT_STYLE_NORMAL;
    hasFont = true;
    MakeFont();
}

void SBText::SetUnderline(bool on)
{
    underline = on;
    hasFont = true;
    MakeFont();
}

// Width and height are not written, because Draw measures them again.
wxXmlNode* SBText::ToXml() const
{
    auto* node = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("Text"));
    AddNumber(node, wxT("PosX"), x);
    AddNumber(node, wxT("PosY"), y);
    AddNumber(node, wxT("Align"), align);
    wxXmlNode* last = nullptr;
    // Links the children in the order of the calls. SetNext and SetChildren do not set the parent,
    // so that is done here.
    auto append = [node, &last](wxXmlNode* child) {
        if (last)
            last->SetNext(child);
        else
            node->SetChildren(child);
        child->SetParent(node);
        last = child;
    };
    // A text read without a font keeps drawing in the device's font after a save.
    if (hasFont) {
        auto* fontNode = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("Font"));
        fontNode->AddAttribute(wxT("Face"), face);
        AddNumber(fontNode, wxT("Family"), family);
        AddNumber(fontNode, wxT("Style"), style);
        AddNumber(fontNode, wxT("Weight"), weight);
        AddNumber(fontNode, wxT("Underline"), underline ? 1 : 0);
        AddNumber(fontNode, wxT("Size"), size);
        append(fontNode);
    }
    auto* colourNode = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("Color"));
    AddNumber(colourNode, wxT("Red"), colour.Red());
    AddNumber(colourNode, wxT("Green"), colour.Green());
    AddNumber(colourNode, wxT("Blue"), colour.Blue());
    append(colourNode);
    auto* stringNode = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("String"));
    // The string is a text node inside the element, where the constructor reads it with
    // GetNodeContent.
    stringNode->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), text));
    append(stringNode);
    return node;
}

void SBText::Draw(wxDC& dc, float scale)
{
    // The measured size is divided by the scale below, so zero must not get that far.
    if (scale <= 0.0f)
        return;
    if (hasFont) {
        // Rebuilds the font only when the scale differs from the one it was made for.
        if (fontScale != scale)
            ApplyScale(scale);
        dc.SetFont(font);
    }
    dc.SetTextForeground(colour);
    wxCoord measuredWidth = 0;
    wxCoord measuredHeight = 0;
    // Has to follow SetFont, as the device measures with its current font.
    dc.GetMultiLineTextExtent(text, &measuredWidth, &measuredHeight);
    const wxRect rect = GetRect(scale);
    // The rectangle is exactly as large as the text, so the alignment only moves shorter lines
    // against the longest one and never the whole block.
    dc.DrawLabel(text, wxRect(rect.x, rect.y, measuredWidth, measuredHeight), align);
    // Back to page units: 45 pixels at 1.5 are stored as 30, fractions cut off.
    width = static_cast<int>(static_cast<float>(measuredWidth) / scale);
    height = static_cast<int>(static_cast<float>(measuredHeight) / scale);
}
