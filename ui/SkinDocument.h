// The parsed skin file Controls.xml: every window looks its colours, fonts, sizes,
// bitmaps and margins up here by section and key.
#pragma once

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

class wxBitmap;
class wxWindow;

struct SkinFontSpec
{
    wxString face = wxT("Arial");
    int family = wxFONTFAMILY_DEFAULT;
    int style = wxFONTSTYLE_NORMAL;
    int weight = wxFONTWEIGHT_NORMAL;
    int size = 9;
    wxColour textColour1;
    wxColour textColour2;
    wxColour textColourDisabled1;
    wxColour textColourDisabled2;
    wxColour textColourSelected1;
    wxColour textColourSelected2;
    bool useShadow = false;

    // size, family, style, weight, no underline, face, default encoding
    wxFont MakeFont() const;
};

// Slots of a bitmap set, by the Type words that fill them.
enum GraphicSlot
{
    GS_LEFT = 0,
    GS_RIGHT,
    GS_TOP,  // also "MID"
    GS_BOTTOM,  // also "SEPARATOR"
    GS_LEFTTOP,
    GS_LEFTBOTTOM,
    GS_RIGHTTOP,
    GS_RIGHTBOTTOM,
    GS_BACKGROUND,
    GS_LEFTPLAYER,
    GS_MIDPLAYER,
    GS_RIGHTPLAYER,
    GS_PROGRESSHANDLE,
    GS_PROGRESSLEFTAFTER,
    GS_PROGRESSLEFTBEFORE,
    GS_PROGRESSMIDAFTER,
    GS_PROGRESSMIDBEFORE,
    GS_PROGRESSRIGHTAFTER,
    GS_PROGRESSRIGHTBEFORE,
    GRAPHIC_SET_SIZE
};

typedef wxString GraphicSet[GRAPHIC_SET_SIZE];

struct GraphicSetMargins
{
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The first node among first and its following siblings with exactly this name.
wxXmlNode* FindChildElement(wxXmlNode* first, const wxString& name);

class SkinDocument : public wxXmlDocument
{
public:
    // Publishes itself as the process-wide skin.
    SkinDocument();
    ~SkinDocument() override;

    // Parses Controls.xml of the graphics folder; the result is also kept in IsLoaded.
    bool Load();
    // The same on a given file (the skin reader's own entry, also used by tests).
    bool LoadFrom(const wxString& path);
    bool IsLoaded() const { return loaded; }

    // An empty key stands for none: the section element itself.
    wxXmlNode* FindElement(const wxString& section, const wxString& key = wxString()) const;

    wxColour GetColour(const wxString& section, const wxString& key) const;
    static wxColour ReadColour(const wxXmlNode* element, const wxString& name);
    wxSize GetSize(const wxString& section, const wxString& key) const;
    wxSize GetMinSize(const wxString& section, const wxString& key, wxWindow* window = nullptr) const;
    int GetInt(const wxString& section, const wxString& key) const;
    void GetTitle(const wxString& section, const wxString& key, wxString& text, int& flags,
                  int& margin, wxString& fontKey) const;

    bool ReadFont(const wxXmlNode* parent, const wxString& name, SkinFontSpec& spec) const;
    bool GetFont(const wxString& section, const wxString& key, const wxString& name,
                 SkinFontSpec& spec) const;
    wxString MapFontFace(const wxString& face, int& size) const;
    static wxPoint ReadButtonMargins(const wxXmlNode* element);  // (left, top)

    // setSize lets a caller pass a shorter set; Types beyond it are ignored.
    bool ReadGraphicSet(const wxString& section, const wxString& key, wxString* set,
                        GraphicSetMargins* margins = nullptr,
                        size_t setSize = GRAPHIC_SET_SIZE) const;
    bool GetEditEffects(wxArrayString& effects) const;
    bool ReadStatusBar(const wxString& section, wxString& graphic, int& verticalMargin,
                       int& leftMargin, SkinFontSpec& spec) const;
    // Optional outputs may be null; the colours are always written when "grid" exists
    // (the cell colours and background only when cellFont is given).
    bool ReadGridSkin(const wxString& section, int& titleFlags, int& cellFlags, int& columnWidth,
                      wxFont* titleFont, wxFont* cellFont, wxColour& titleTextColour,
                      wxColour& cellTextColour, wxColour& cellTextColour2,
                      wxColour& backgroundColour, wxBitmap* titleBackground = nullptr,
                      wxBitmap* rowBackground = nullptr, wxBitmap* selectedRowBackground = nullptr,
                      wxBitmap* focusedRowBackground = nullptr,
                      wxBitmap* thumbnailBackground = nullptr) const;

    static int ParseAlignment(const wxString& text);
    static int ParsePadding(const wxString& text);
    static int ParseFontFamily(const wxString& text);
    static int ParseFontStyle(const wxString& text);
    static int ParseFontWeight(const wxString& text);

    // The operating-system family name the FontMap attributes are keyed on ("Unix" here).
    static wxString GetFontMapSystemName();

private:
    wxXmlNode* FindSection(const wxString& section) const;

    bool loaded;
};

// The process-wide skin (null before one is constructed).
SkinDocument* GetSkinDocument();
