/*
 * Reads the skin's XML file into a node tree and answers queries for colours, sizes, fonts,
 * margins, graphic names and the look of grids. Loading has to succeed first: until then
 * FindSection gives null, and the lookups built on it report failure or a fallback. A query goes
 * from section to key and then to attributes or child elements, through helpers that accept null
 * nodes. Fonts also pass through the FontMap section, which can replace face and size for the
 * running system.
 */
#include "ui/SkinDocument.h"

#include <vector>
#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "app/common/AppResources.h"
#include "app/common/BoundedXmlLoad.h"
#include "app/common/SystemFamilyName.h"
#include "app/common/XmlUtilities.h"

namespace {

// The document constructed last, not owned here; null before the first one and after that one is
// destroyed.
SkinDocument* theSkin = nullptr;

// A skin larger than this is not a skin; reading it would only cost memory.
constexpr size_t kMaxSkinBytes = 16 * 1024 * 1024;
// Deeper trees are refused: the toolkit frees its node tree recursively.
constexpr int kMaxSkinDepth = 256;

// Reads an attribute into a buffer that an absent attribute leaves unchanged.
void ReadInto(const wxXmlNode* node, const wxString& name, wxString& buffer)
{
    if (node)
        node->GetAttribute(name, &buffer);
}

// A null node reads like one without the attribute, so lookups can be chained without a check at
// each step.
wxString Attribute(const wxXmlNode* node, const wxString& name)
{
    return node ? node->GetAttribute(name, wxString()) : wxString();
}

int Number(const wxString& text)
{
    return static_cast<int>(XmlParseLong(text));
}

wxXmlNode* FirstChild(const wxXmlNode* node)
{
    return node ? node->GetChildren() : nullptr;
}

// Frees a node tree without recursion.
void DeleteTree(wxXmlNode* root)
{
    std::vector<wxXmlNode*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        wxXmlNode* node = pending.back();
        pending.pop_back();
        // The destructor of a node frees its children recursively, so the children are unlinked
        // and stacked first. Each node is then childless when it is deleted, and depth costs heap
        // instead of call stack.
        while (wxXmlNode* child = node->GetChildren()) {
            node->RemoveChild(child);
            pending.push_back(child);
        }
        delete node;
    }
}

struct WordValue
{
    const wxChar* word;
    int value;
};

// Combines the values of all table words found anywhere in the text, so separators do not matter:
// "LEFT|RIGHT" and "LEFT RIGHT" give the same padding. Case counts, and a text without any known
// word gives 0.
int OrWords(const wxString& text, const WordValue* table, size_t count)
{
    int flags = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text.Find(table[i].word) != wxNOT_FOUND)
            flags |= table[i].value;
    }
    return flags;
}

// Picks a single value, for settings that cannot be combined. Case is ignored, and the order of
// the table decides when several words occur: a weight of "BOLD NORMAL" gives normal, because that
// row comes first.
int FirstWord(const wxString& text, const WordValue* table, size_t count, int otherwise)
{
    const wxString upper = text.Upper();
    for (size_t i = 0; i < count; ++i) {
        if (upper.Find(table[i].word) != wxNOT_FOUND)
            return table[i].value;
    }
    return otherwise;
}

// The row number is the slot number, so rows must stay in the order of the slots. The second
// column holds another accepted word for the same slot: "TOP" and "MID" both mean slot 2.
const wxChar* const kSlotWords[][2] = {
    {wxT("LEFT"), nullptr},
    {wxT("RIGHT"), nullptr},
    {wxT("TOP"), wxT("MID")},
    {wxT("BOTTOM"), wxT("SEPARATOR")},
    {wxT("LEFTTOP"), nullptr},
    {wxT("LEFTBOTTOM"), nullptr},
    {wxT("RIGHTTOP"), nullptr},
    {wxT("RIGHTBOTTOM"), nullptr},
    {wxT("BACKGROUND"), nullptr},
    {wxT("LEFTPLAYER"), nullptr},
    {wxT("MIDPLAYER"), nullptr},
    {wxT("RIGHTPLAYER"), nullptr},
    {wxT("PROGRESSHANDLE"), nullptr},
    {wxT("PROGRESSLEFTAFTER"), nullptr},
    {wxT("PROGRESSLEFTBEFORE"), nullptr},
    {wxT("PROGRESSMIDAFTER"), nullptr},
    {wxT("PROGRESSMIDBEFORE"), nullptr},
    {wxT("PROGRESSRIGHTAFTER"), nullptr},
    {wxT("PROGRESSRIGHTBEFORE"), nullptr},
};
// Catches a missing or extra row, but not two rows that were swapped.
static_assert(sizeof kSlotWords / sizeof kSlotWords[0] == GRAPHIC_SET_SIZE, "one row per slot");

// Compares whole words without case, since "LEFT" is also the start of "LEFTTOP" and "LEFTPLAYER".
// Returns -1 for an unknown or empty type.
int SlotOfType(const wxString& type)
{
    for (int slot = 0; slot < GRAPHIC_SET_SIZE; ++slot) {
        for (const wxChar* word : kSlotWords[slot]) {
            if (word && type.IsSameAs(word, false))
                return slot;
        }
    }
    return -1;
}

// Without published resources a temporary object supplies the folder.
wxString GraphicsFolder()
{
    if (AppResources* resources = GetAppResources())
        return resources->GetGraphicsFolder();
    return AppResources().GetGraphicsFolder();
}

}  // namespace

// The specification keeps plain integers, which the casts turn back into the toolkit's
// enumerations; they must hold valid enumeration values.
wxFont SkinFontSpec::MakeFont() const
{
    return wxFont(size, static_cast<wxFontFamily>(family), static_cast<wxFontStyle>(style),
                  static_cast<wxFontWeight>(weight), false, face, wxFONTENCODING_DEFAULT);
}

// Searches one level only, from the given node through its later siblings. The comparison is exact
// in case, the first match wins, and a null start gives null.
wxXmlNode* FindChildElement(wxXmlNode* first, const wxString& name)
{
    for (wxXmlNode* node = first; node; node = node->GetNext()) {
        if (node->GetName() == name)
            return node;
    }
    return nullptr;
}

SkinDocument* GetSkinDocument()
{
    return theSkin;
}

// A second document takes over as the shared one, and destroying it does not bring the first one
// back.
SkinDocument::SkinDocument() : loaded(false)
{
    theSkin = this;
}

SkinDocument::~SkinDocument()
{
    // Detached before the base class can free it, because that would recurse through the whole
    // tree.
    DeleteTree(DetachDocumentNode());
    if (theSkin == this)
        theSkin = nullptr;
}

bool SkinDocument::Load()
{
    wxFileName path(GraphicsFolder(), wxT("Controls.xml"));
    wxLogTrace(wxT("ControlXML"), wxT("Full Path: %s"), path.GetFullPath());
    return LoadFrom(path.GetFullPath());
}

// Replaces the current skin. The old tree is dropped before the file is looked at, so node
// pointers handed out earlier become invalid and a failed load leaves no skin at all. A missing
// file fails silently; one that is refused or cannot be parsed is logged.
bool SkinDocument::LoadFrom(const wxString& path)
{
    loaded = false;
    DeleteTree(DetachDocumentNode());

    if (!wxFileName::FileExists(path))
        return false;
    // The toolkit frees its node trees recursively, also after a failed parse.
    XmlLoadLimits limits;
    limits.maxDepth = kMaxSkinDepth;
    limits.maxBytes = kMaxSkinBytes;
    wxXmlDocument parsed;
    wxString problem;
    if (!LoadXmlFileBounded(parsed, path, &problem, limits)) {
        wxLogWarning(wxT("Skin file '%s' %s; using defaults."), path, problem);
        return false;
    }
    // The tree moves from the local document to this one, so it outlives the local and has a
    // single owner.
    SetDocumentNode(parsed.DetachDocumentNode());
    loaded = GetRoot() != nullptr;
    return loaded;
}

wxXmlNode* SkinDocument::FindSection(const wxString& section) const
{
    if (!loaded)
        return nullptr;
    return FindChildElement(FirstChild(GetRoot()), section);
}

// An empty key returns the section itself. Callers that need a real key have to check for that
// first.
wxXmlNode* SkinDocument::FindElement(const wxString& section, const wxString& key) const
{
    wxXmlNode* node = FindSection(section);
    if (!node || key.empty())
        return node;
    return FindChildElement(node->GetChildren(), key);
}

// Gives an invalid colour when the element is absent, so a caller can tell "not set" from black by
// IsOk.
wxColour SkinDocument::ReadColour(const wxXmlNode* element, const wxString& name)
{
    const wxXmlNode* node = FindChildElement(FirstChild(element), name);
    if (!node)
        return wxColour();
    const auto channel = [&](const wxChar* attribute) {
        // Only the low byte counts: a value of 300 becomes 44.
        return static_cast<unsigned char>(XmlParseLong(Attribute(node, attribute)) & 0xFF);
    };
    return wxColour(channel(wxT("Red")), channel(wxT("Green")), channel(wxT("Blue")),
                    wxALPHA_OPAQUE);
}

// There are two kinds of missing: without the section the result is white, but with the section
// and no such key it is an invalid colour.
wxColour SkinDocument::GetColour(const wxString& section, const wxString& key) const
{
    const wxXmlNode* node = FindSection(section);
    if (!node)
        return wxColour(255, 255, 255);
    return ReadColour(node, key);
}

wxSize SkinDocument::GetSize(const wxString& section, const wxString& key) const
{
    const wxXmlNode* node = FindElement(section, key);
    if (!node)
        return wxDefaultSize;
    // One buffer serves both reads, so an absent Height repeats the Width: Width 24 alone gives 24
    // by 24.
    wxString buffer;
    ReadInto(node, wxT("Width"), buffer);
    const int width = Number(buffer);
    ReadInto(node, wxT("Height"), buffer);
    return wxSize(width, Number(buffer));
}

// Reads the key's MinSize child and also applies it to the window, if one is given. Without that
// child the result is 0 by 0 and the window keeps its minimum. An absent Height repeats the Width
// here too.
wxSize SkinDocument::GetMinSize(const wxString& section, const wxString& key,
                                wxWindow* window) const
{
    const wxXmlNode* node = FindChildElement(FirstChild(FindElement(section, key)), wxT("MinSize"));
    if (!node)
        return wxSize(0, 0);
    wxString buffer;
    ReadInto(node, wxT("Width"), buffer);
    const int width = Number(buffer);
    ReadInto(node, wxT("Height"), buffer);
    const wxSize size(width, Number(buffer));
    if (window)
        window->SetMinSize(size);
    return size;
}

// A missing section, key or Value all reach the number parser as empty text, so the caller cannot
// tell them apart.
int SkinDocument::GetInt(const wxString& section, const wxString& key) const
{
    return Number(Attribute(FindElement(section, key), wxT("Value")));
}

// Without a Title element none of the four outputs is touched, so callers should set their
// defaults beforehand. With one, all four are overwritten, even by attributes that are absent.
void SkinDocument::GetTitle(const wxString& section, const wxString& key, wxString& text,
                            int& flags, int& margin, wxString& fontKey) const
{
    const wxXmlNode* title = FindChildElement(FirstChild(FindElement(section, key)), wxT("Title"));
    if (!title)
        return;
    text = Attribute(title, wxT("Text"));
    flags = ParseAlignment(Attribute(title, wxT("Alignment"))) |
            ParsePadding(Attribute(title, wxT("Padding")));
    margin = Number(Attribute(title, wxT("Margin")));
    fontKey = Attribute(title, wxT("Font"));
}

// The words are matched in upper case only; BuildRow converts its text beforehand, while GetTitle
// passes the attribute as written.
int SkinDocument::ParseAlignment(const wxString& text)
{
    static const WordValue table[] = {
        {wxT("GROW"), wxEXPAND},
        {wxT("TOP"), wxALIGN_TOP},
        {wxT("BOTTOM"), wxALIGN_BOTTOM},
        {wxT("LEFT"), wxALIGN_LEFT},
        {wxT("RIGHT"), wxALIGN_RIGHT},
        {wxT("CENTER_VERTICAL"), wxALIGN_CENTER_VERTICAL},
        {wxT("CENTER_HORIZONTAL"), wxALIGN_CENTER_HORIZONTAL},
        {wxT("CENTER"), wxALIGN_CENTER},
    };
    return OrWords(text, table, WXSIZEOF(table));
}

int SkinDocument::ParsePadding(const wxString& text)
{
    static const WordValue table[] = {
        {wxT("TOP"), wxTOP},   {wxT("BOTTOM"), wxBOTTOM}, {wxT("LEFT"), wxLEFT},
        {wxT("RIGHT"), wxRIGHT}, {wxT("ALL"), wxALL},
    };
    return OrWords(text, table, WXSIZEOF(table));
}

int SkinDocument::ParseFontFamily(const wxString& text)
{
    static const WordValue table[] = {
        {wxT("SWISS"), wxFONTFAMILY_SWISS},   {wxT("SCRIPT"), wxFONTFAMILY_SCRIPT},
        {wxT("ROMAN"), wxFONTFAMILY_ROMAN},   {wxT("MODERN"), wxFONTFAMILY_MODERN},
        {wxT("DECORATIVE"), wxFONTFAMILY_DECORATIVE},
    };
    return FirstWord(text, table, WXSIZEOF(table), wxFONTFAMILY_DEFAULT);
}

int SkinDocument::ParseFontStyle(const wxString& text)
{
    static const WordValue table[] = {
        {wxT("NORMAL"), wxFONTSTYLE_NORMAL},
        {wxT("ITALIC"), wxFONTSTYLE_ITALIC},
        {wxT("SLANT"), wxFONTSTYLE_SLANT},
    };
    return FirstWord(text, table, WXSIZEOF(table), wxFONTSTYLE_NORMAL);
}

int SkinDocument::ParseFontWeight(const wxString& text)
{
    static const WordValue table[] = {
        {wxT("NORMAL"), wxFONTWEIGHT_NORMAL},
        {wxT("LIGHT"), wxFONTWEIGHT_LIGHT},
        {wxT("BOLD"), wxFONTWEIGHT_BOLD},
    };
    return FirstWord(text, table, WXSIZEOF(table), wxFONTWEIGHT_NORMAL);
}

// Fills the font defaults first, so face, family, style, weight and size are usable even when
// false is returned. The colours and the shadow flag are not reset and keep what the caller had in
// them. Once the element exists, its colours are all overwritten, with invalid ones where the skin
// names none.
bool SkinDocument::ReadFont(const wxXmlNode* parent, const wxString& name,
                            SkinFontSpec& spec) const
{
    spec.face = wxT("Arial");
    spec.family = wxFONTFAMILY_DEFAULT;
    spec.style = wxFONTSTYLE_NORMAL;
    spec.weight = wxFONTWEIGHT_NORMAL;
    spec.size = 9;

    const wxXmlNode* font = FindChildElement(FirstChild(parent), name);
    if (!font)
        return false;

    spec.family = ParseFontFamily(Attribute(font, wxT("Family")));
    spec.face = Attribute(font, wxT("Face"));
    if (spec.face.empty())
        spec.face = wxT("Arial");
    spec.style = ParseFontStyle(Attribute(font, wxT("Style")));
    spec.weight = ParseFontWeight(Attribute(font, wxT("Weight")));
    spec.size = Number(Attribute(font, wxT("Size")));
    // The size must be read before this call, which uses it to choose the mapping and may change
    // it.
    spec.face = MapFontFace(spec.face, spec.size);

    spec.textColour1 = ReadColour(font, wxT("TextColor1"));
    spec.textColour2 = ReadColour(font, wxT("TextColor2"));
    spec.textColourDisabled1 = ReadColour(font, wxT("TextColorDisabled1"));
    spec.textColourDisabled2 = ReadColour(font, wxT("TextColorDisabled2"));
    spec.textColourSelected1 = ReadColour(font, wxT("TextColorSelected1"));
    spec.textColourSelected2 = ReadColour(font, wxT("TextColorSelected2"));
    spec.useShadow = XmlGetIntProperty(font, wxT("UseShadow")) > 0;
    return true;
}

// A missing section or key leaves the specification untouched, defaults included; only a missing
// font element below an existing key gives the defaults.
bool SkinDocument::GetFont(const wxString& section, const wxString& key, const wxString& name,
                           SkinFontSpec& spec) const
{
    const wxXmlNode* element = FindElement(section, key);
    if (!element)
        return false;
    return ReadFont(element, name, spec);
}

wxString SkinDocument::GetFontMapSystemName()
{
    return SystemFamilyName();  // every font of the skin asks for it
}

// Replaces a face by the one its FontMap entry names for this system, and the size by way of the
// entry's Size children. These are expected in ascending Base order. With Bases 8 and 10, size 9
// selects the second element, and size 12 runs past both and becomes 10. Face and size stay as
// they are when the face has no entry or the entry names nothing for this system.
wxString SkinDocument::MapFontFace(const wxString& face, int& size) const
{
    const wxXmlNode* entry = FindChildElement(FirstChild(FindSection(wxT("FontMap"))), face);
    if (!entry)
        return face;
    const wxString system = GetFontMapSystemName();
    const wxString newFace = Attribute(entry, system);
    if (newFace.empty())
        return face;

    // The new size and "Base" share one buffer: an element chosen without a size of its
    // own yields its Base.
    wxString buffer;
    long base = 0;
    const wxXmlNode* node = FindChildElement(FirstChild(entry), wxT("Size"));
    bool chosen = false;
    while (node) {
        // Tests the Base read in the previous round. The node was not advanced after a large
        // enough Base, so this is still the element that Base came from.
        if (base >= size) {
            ReadInto(node, system, buffer);
            chosen = true;
            break;
        }
        ReadInto(node, wxT("Base"), buffer);
        base = XmlParseLong(buffer);
        if (base < size)
            node = node->GetNext();
    }
    // When every Base was smaller than the wanted size, the last one read is used.
    size = chosen ? Number(buffer) : static_cast<int>(base);
    return newFace;
}

// A margin of -1 means the skin does not give it. Left and Top are independent, so one may be set
// without the other.
wxPoint SkinDocument::ReadButtonMargins(const wxXmlNode* element)
{
    const wxXmlNode* margins = FindChildElement(FirstChild(element), wxT("ButtonMargins"));
    wxPoint result(-1, -1);
    if (!margins)
        return result;
    wxString text;
    if (margins->GetAttribute(wxT("Left"), &text))
        result.x = Number(text);
    if (margins->GetAttribute(wxT("Top"), &text))
        result.y = Number(text);
    return result;
}

// Overwrites only what the skin mentions, so the caller can fill both outputs with defaults
// beforehand. Either output may be null to skip it. True means the element exists, not that
// anything was read from it. When a type occurs twice, the later item wins.
bool SkinDocument::ReadGraphicSet(const wxString& section, const wxString& key, wxString* set,
                                  GraphicSetMargins* margins, size_t setSize) const
{
    const wxXmlNode* element = FindElement(section, key);
    if (!element)
        return false;
    for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext()) {
        if (child->GetName().IsSameAs(wxT("ITEM"), false)) {
            const int slot = SlotOfType(Attribute(child, wxT("Type")));
            // The caller's array may be shorter than the full slot table; graphics for slots
            // beyond its end are dropped.
            if (slot >= 0 && static_cast<size_t>(slot) < setSize && set)
                set[slot] = Attribute(child, wxT("Graphic"));
        } else if (margins && child->GetName().IsSameAs(wxT("MARGINS"), false)) {
            wxString text;
            if (child->GetAttribute(wxT("Left"), &text))
                margins->left = Number(text);
            if (child->GetAttribute(wxT("Top"), &text))
                margins->top = Number(text);
            if (child->GetAttribute(wxT("Right"), &text))
                margins->right = Number(text);
            if (child->GetAttribute(wxT("Bottom"), &text))
                margins->bottom = Number(text);
        }
    }
    return true;
}

// Appends to the array without clearing it, in the order of the skin, and leaves out effects
// without a name.
bool SkinDocument::GetEditEffects(wxArrayString& effects) const
{
    const wxXmlNode* section = FindSection(wxT("EditEffects"));
    if (!section)
        return false;
    for (const wxXmlNode* child = section->GetChildren(); child; child = child->GetNext()) {
        if (!child->GetName().IsSameAs(wxT("Effect"), false))
            continue;
        const wxString name = Attribute(child, wxT("Name"));
        if (!name.empty())
            effects.Add(name);
    }
    return true;
}

bool SkinDocument::ReadStatusBar(const wxString& section, wxString& graphic, int& verticalMargin,
                                 int& leftMargin, SkinFontSpec& spec) const
{
    const wxXmlNode* bar = FindElement(section, wxT("StatusBar"));
    if (!bar)
        return false;
    // The result can be ignored, because a missing font element still leaves usable defaults.
    ReadFont(bar, wxT("Font"), spec);
    // The graphic keeps its earlier value when the attribute is absent, unlike the two margins.
    bar->GetAttribute(wxT("Graphic"), &graphic);
    wxString buffer;
    ReadInto(bar, wxT("VerticalMargin"), buffer);
    verticalMargin = Number(buffer);
    // The buffer still holds the vertical margin, which therefore also serves as the left one when
    // LeftMargin is absent.
    ReadInto(bar, wxT("LeftMargin"), buffer);
    leftMargin = Number(buffer);
    return true;
}

// Collects the whole look of a grid from the section's "grid" element. Without that element
// nothing is changed. The bitmap and font pointers may be null to skip that part, while the flags,
// the column width and the title colour are always written. The background colour is the exception
// in that it comes from the section, not from the grid element.
bool SkinDocument::ReadGridSkin(const wxString& section, int& titleFlags, int& cellFlags,
                                int& columnWidth, wxFont* titleFont, wxFont* cellFont,
                                wxColour& titleTextColour, wxColour& cellTextColour,
                                wxColour& cellTextColour2, wxColour& backgroundColour,
                                wxBitmap* titleBackground, wxBitmap* rowBackground,
                                wxBitmap* selectedRowBackground, wxBitmap* focusedRowBackground,
                                wxBitmap* thumbnailBackground) const
{
    const wxXmlNode* grid = FindElement(section, wxT("grid"));
    if (!grid)
        return false;
    titleFlags = ParseAlignment(Attribute(grid, wxT("AlignTitle")));
    cellFlags = ParseAlignment(Attribute(grid, wxT("AlignCell")));
    columnWidth = Number(Attribute(grid, wxT("ColumnWidth")));

    const struct
    {
        const wxChar* attribute;
        wxBitmap* output;
    } bitmaps[] = {
        {wxT("BackGraphics"), rowBackground},
        {wxT("SelBackGraphics"), selectedRowBackground},
        {wxT("FocusedBackGraphics"), focusedRowBackground},
        {wxT("ThumbnailBackGraphics"), thumbnailBackground},
        {wxT("TitleBackGraphics"), titleBackground},
    };
    bool folderKnown = false;
    wxString folder;
    for (const auto& bitmap : bitmaps) {
        const wxString name = Attribute(grid, bitmap.attribute);
        if (name.empty() || !bitmap.output)
            continue;
        // The folder is looked up once, and only if some bitmap is really wanted.
        if (!folderKnown) {
            folder = GraphicsFolder();
            folderKnown = true;
        }
        // A missing file leaves the output as it was; the toolkit would only add an error box.
        const wxString path = folder + name;
        if (wxFileName::FileExists(path))
            bitmap.output->LoadFile(path, wxBITMAP_TYPE_ANY);
    }

    SkinFontSpec spec;
    // The grid element is known to exist here, so the specification holds at least the default
    // font afterwards.
    GetFont(section, wxT("grid"), wxT("TitleFont"), spec);
    if (titleFont)
        *titleFont = spec.MakeFont();
    titleTextColour = spec.textColour1;

    // The cell colours and the background colour depend on this pointer too: a caller that passes
    // no cell font gets them back unchanged.
    if (cellFont) {
        SkinFontSpec cell;
        GetFont(section, wxT("grid"), wxT("CellFont"), cell);
        *cellFont = cell.MakeFont();
        cellTextColour = cell.textColour1;
        cellTextColour2 = cell.textColour2;
        backgroundColour = GetColour(section, wxT("BackgroundColor"));
    }
    return true;
}
