// The movable pieces of a scrapbook page or a sticker: photos, clip art and texts. Each knows its place
// and size in page units, writes itself as one XML element and draws itself at a canvas scale; both
// canvases draw them through these same rules.
#pragma once

#include <vector>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include "projects/MakerFolders.h"
#include "views/NearestRegionSurface.h"

class wxDC;
class wxXmlNode;

enum SBItemType { SBTYPE_TEXT = 0, SBTYPE_IMAGE = 1, SBTYPE_CLIPART = 2 };

class SBItem {
public:
    virtual ~SBItem();
    virtual bool IsOk() const = 0;
    virtual int GetType() const = 0;
    // A new parentless element; the caller owns it.
    virtual wxXmlNode* ToXml() const = 0;
    // Draws the element at the scale; a text stores its measured size back.
    virtual void Draw(wxDC& dc, float scale) = 0;

    // Each product truncated on its own.
    wxRect GetRect(float scale) const;

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool selected = false;
};

class SBImage : public SBItem {
public:
    // Loads the picture (format chosen by content) and takes its pixel size.
    SBImage(const wxString& path, int kind, int x, int y);
    // Reads an "Image" (photo, folder / Name) or any other element as clip art (folder / Category / Name);
    // the stored size stays. Names that would leave their folder load nothing.
    SBImage(const wxString& folder, const wxXmlNode* node);

    bool IsOk() const override { return image.IsOk(); }
    int GetType() const override { return kind == SBTYPE_IMAGE ? SBTYPE_IMAGE : SBTYPE_CLIPART; }
    wxXmlNode* ToXml() const override;
    void Draw(wxDC& dc, float scale) override;

    const wxFileName& GetFile() const { return file; }
    const wxImage& GetImage() const { return image; }
    int GetKind() const { return kind; }

private:
    void Load(const wxString& path);

    wxFileName file;
    wxImage image;
    int kind;
    // The last drawn part, kept while size and part stay: moving other elements repaints without
    // resampling this one, with the same pixels. Opaque pictures drawn through cairo keep a surface
    // of their own; the rest a bitmap.
    wxSize cachedSize;
    wxRect cachedPart;
    CairoSurface cachedSurface;
    wxBitmap cachedBitmap;
};

// Text alignment codes as files hold them.
enum { SBALIGN_LEFT = 0, SBALIGN_RIGHT = 512, SBALIGN_CENTRE = 2304 };

// Font codes as files hold them.
enum {
    SBFONT_FAMILY_DEFAULT = 70,
    SBFONT_STYLE_NORMAL = 90,
    SBFONT_STYLE_ITALIC = 93,
    SBFONT_WEIGHT_NORMAL = 90,
    SBFONT_WEIGHT_BOLD = 92
};

// Codes from files are mapped to ones the toolkit accepts: unknown ones become the defaults.
int MapFontFamilyCode(long code);
int MapFontStyleCode(long code);
int MapFontWeightCode(long code);
int MapAlignmentCode(long code);

class SBText : public SBItem {
public:
    // A new empty text of 15 by 15 units; size, colour and alignment are stored as given.
    SBText(const wxString& face, int size, float scale, bool bold, bool italic, bool underline, int align,
        const wxColour& colour, int x, int y);
    // Reads a "Text" element; width and height start at 0.
    SBText(const wxXmlNode* node, float scale);

    bool IsOk() const override { return !text.IsEmpty(); }
    int GetType() const override { return SBTYPE_TEXT; }
    wxXmlNode* ToXml() const override;
    void Draw(wxDC& dc, float scale) override;

    const wxString& GetString() const { return text; }
    void SetString(const wxString& value) { text = value; }
    int GetSize() const { return size; }
    // Stores the size and gives the font (int)(size x scale) points.
    void SetSize(int value, float scale);
    void ApplyScale(float scale);
    const wxString& GetFaceName() const { return face; }
    void SetFaceName(const wxString& value);
    bool IsBold() const { return weight == SBFONT_WEIGHT_BOLD; }
    void SetBold(bool on);
    bool IsItalic() const { return style == SBFONT_STYLE_ITALIC; }
    void SetItalic(bool on);
    bool IsUnderlined() const { return underline; }
    void SetUnderline(bool on);
    int GetFamilyCode() const { return family; }
    int GetStyleCode() const { return style; }
    int GetWeightCode() const { return weight; }
    bool HasFont() const { return hasFont; }
    const wxFont& GetFont() const { return font; }
    int GetAlignment() const { return align; }
    void SetAlignment(int value) { align = MapAlignmentCode(value); }
    const wxColour& GetColour() const { return colour; }
    void SetColour(const wxColour& value) { colour = value; }

private:
    void MakeFont();

    wxString text;
    int size = 0;
    float fontScale = 1.0f;
    wxString face;
    int family = SBFONT_FAMILY_DEFAULT;
    int style = SBFONT_STYLE_NORMAL;
    int weight = SBFONT_WEIGHT_NORMAL;
    bool underline = false;
    bool hasFont = false;
    wxFont font;
    wxColour colour = *wxBLACK;
    int align = SBALIGN_LEFT;
};

// Stacking order: the first element is drawn first (bottom). The owner deletes the elements.
typedef std::vector<SBItem*> SBItemList;
