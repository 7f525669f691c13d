// The canvas on which one scrapbook page is shown and edited: paper of a fixed size in page units,
// coloured or patterned, optionally framed, carrying photos, clip art and texts that are selected,
// moved, resized and restacked with the mouse. The page is drawn scaled to fit the window, never
// enlarged; the same canvas writes its page as XML, reads it back and renders it for print and export.
#pragma once

#include <memory>
#include <utility>
#include <vector>
#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/xml/xml.h>

#include "projects/SBItem.h"
#include "ui/ZKBitmapSizer.h"

class wxXmlNode;

class ScrapBookPage : public wxScrolledWindow {
public:
    // Drag modes besides the edge bits.
    enum { DRAG_NONE = 0, DRAG_LEFT = 1, DRAG_RIGHT = 2, DRAG_TOP = 4, DRAG_BOTTOM = 8, DRAG_MOVE = 22 };
    // Paper sides a file may give; others leave the paper size as it was.
    static const int MAX_PAPER_SIDE = 16000;

    ScrapBookPage(wxWindow* parent, wxWindowID id, const wxString& framesFolder, const wxString& patternsFolder,
        const wxString& clipartFolder, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~ScrapBookPage() override;

    void NewPage(const wxSize& paperSize);
    void Clear();
    void Reset();

    void SetPageColour(const wxColour& colour);
    bool SetPattern(const wxString& path);
    bool SetFrame(const wxString& path);
    void ClearPattern();
    void ClearFrame();

    bool AddImage(const wxString& path, int kind);
    bool AddText(
        const wxString& face, int size, bool bold, bool italic, bool underline, int alignment, const wxColour& colour);
    SBText* GetSelectedText() const;
    void SetText(const wxString& text);
    void SetFaceName(const wxString& face);
    void SetFontSize(int size);
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetUnderline(bool on);
    void SetAlignment(int alignment);
    void SetTextColour(const wxColour& colour);
    bool BringToFront();
    bool SendToBack();
    bool DeleteSelected();

    bool SavePage(wxXmlNode* page);
    bool LoadPage(const wxXmlNode* page, const wxString* imagesFolder, bool editable, bool repaint);
    // The page at the scale, without the selection; an invalid bitmap when it cannot be had.
    wxBitmap RenderBitmap(float scale);
    bool DrawOnDC(wxDC& dc, float scale);
    bool SaveImage(const wxString& path);

    const wxString& GetFrameName() const { return frameName; }
    const wxString& GetPatternName() const { return patternName; }
    const wxColour& GetPageColour() const { return pageColour; }
    bool HasPattern() const { return patternPicture.IsOk(); }
    bool HasFrame() const { return framePicture.IsOk(); }
    bool IsModified() const { return modified; }
    void SetModified(bool on) { modified = on; }
    const wxString& GetImagesFolder() const { return imagesFolder; }
    void SetImagesFolder(const wxString& folder) { imagesFolder = folder; }
    wxSize GetPaperSize() const { return wxSize(paperWidth, paperHeight); }
    float GetScale() const { return scale; }
    wxPoint GetOrigin() const { return wxPoint(originX, originY); }
    bool IsEditable() const { return editable; }
    void SetEditable(bool on) { editable = on; }
    const SBItemList& GetItems() const { return items; }
    SBItem* GetSelection() const { return selection; }
    int GetDragMode() const { return dragMode; }

    // The scale for a box of window pixels: the paper fitted without enlarging.
    float ComputeScale(const wxSize& box) const;
    // The drag mode a press at a point relative to the page's origin would start.
    int HandleTest(const wxPoint& point);

private:
    void UpdateScale();
    void UpdateOrigin(const wxSize& picture);
    void Repaint(bool clear);
    void RepaintIfRefreshing(bool clear);
    void Select(SBItem* item);
    void DeleteItems();
    void ComposeBackground(wxImage& picture, float scale);
    void DrawFrame(wxDC& dc, int width, int height, float scale);
    // Draws the page into `target`; false when the scale gives no drawable page.
    bool Render(float scale);
    const wxBitmap& KeptBackground(int width, int height, float scale);
    void DragStep(const wxPoint& position);
    template <typename Edit> void EditText(Edit edit);

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

    wxString framesFolder;
    wxString patternsFolder;
    wxString clipartFolder;
    wxString imagesFolder;
    bool modified = false;
    bool refreshOnChange = true;
    bool clearBackground = true;
    int paperWidth = 1200;
    int paperHeight = 1600;
    int originX = 0;
    int originY = 0;
    float scale = -1.0f;
    bool editable = true;
    SBItemList items;
    // Image and clipart elements whose picture did not load, kept as read with the count of items before them, so
    // a save writes them back where they were and their files stay.
    std::vector<std::pair<size_t, std::unique_ptr<wxXmlNode>>> unshownImages;
    SBItem* selection = nullptr;
    int anchorX = 0;
    int anchorY = 0;
    int dragMode = DRAG_NONE;
    wxColour pageColour = *wxWHITE;
    wxString frameName;
    wxImage framePicture;
    wxString patternName;
    wxImage patternPicture;

    // Resampled pattern tile and frame pieces of the last scale: the same pixels, made once per scale.
    float tileScale = -1.0f;
    wxImage tile;
    float frameScale = -1.0f;
    BitmapFrame framePieces;
    // The page without its elements, as a native bitmap for the size, scale, colour, pattern and frame it
    // was made with: a repaint copies it rather than composing and converting it again.
    struct KeptPageBackground {
        wxBitmap bitmap;
        wxSize size;
        float scale = -1.0f;
        wxColour colour;
        wxImage pattern;
        wxImage frame;
    };
    KeptPageBackground background;
    // The page as last drawn.
    wxBitmap target;

    wxDECLARE_EVENT_TABLE();
};
