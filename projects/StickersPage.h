// The sticker maker's canvas: one sticker design (label stock, colour, photo, texts and clip art). In edit
// mode it shows the single sticker as large as the window allows and lets the mouse select, move and resize
// its elements; in preview mode it shows the label sheet with the sticker on the labels of the print range.
// It renders the sticker at any scale (screen and printout) and reads and writes the project file.
#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include "projects/SBItem.h"
#include "projects/StickerTemplate.h"

class StickersPage : public wxScrolledWindow
{
public:
    // Photo zoom limits, as the zoom slider offers them.
    static constexpr float kMinZoom = 0.1f;
    static constexpr float kMaxZoom = 2.0f;

    StickersPage(wxWindow* parent, wxWindowID id, const wxString& clipartRoot, const wxString& templateFolder,
                 const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~StickersPage() override;

    void NewProject(const StickerTemplate& stock);
    // False when the file is missing or is no project file: the design is then empty, and saving it over
    // that file is refused until another project is loaded or started.
    bool LoadProject(const wxString& path);
    // False when the file could not be written (or is the unreadable file of the last load).
    bool SaveProject(const wxString& path);
    void Clear(bool repaint = false);

    // The photo's zoom x 100, or -1 when the file holds no picture.
    int SetImage(const wxString& path);
    void RemoveImage();
    bool HasPhoto() const { return photo.IsOk(); }
    float GetPhotoZoom() const { return zoom; }
    void SetPhotoZoom(float value);
    wxPoint GetPhotoPosition() const { return photoPosition; }
    const wxString& GetPhotoPath() const { return photoPath; }

    void SetStickerColour(const wxColour& colour);
    wxColour GetStickerColour() const { return stickerColour; }

    bool AddText(const wxString& face, int size, bool bold, bool italic, bool underline, int align,
                 const wxColour& colour);
    bool AddClipart(const wxString& path);
    bool DeleteSelected();
    void BringToFront();
    void SendToBack();

    void SetText(const wxString& text);
    void SetFontFace(const wxString& face);
    void SetFontSize(int size);
    void SetBold(bool on);
    void SetItalic(bool on);
    void SetUnderline(bool on);
    void SetAlignment(int align);
    void SetTextColour(const wxColour& colour);
    SBText* GetSelectedText() const;
    SBItem* GetSelection() const { return selection; }
    const SBItemList& GetItems() const { return items; }

    void SetPrintRange(int from, int to);
    int GetPrintFrom() const { return printFrom; }
    int GetPrintTo() const { return printTo; }

    // The sticker at size x scale (0: the view scale); printing leaves out the overlay and the selection, and
    // leaves the paper white wherever the overlay hides the label (outside a round label).
    // An invalid bitmap for a size that is not positive.
    wxBitmap RenderSticker(const wxSize& size, float scale, bool printing);
    StickerTemplate GetTemplate() const { return stock; }
    wxSize GetStickerSize() const { return wxSize(stickerWidth, stickerHeight); }
    float GetViewScale() const { return viewScale; }
    wxPoint GetDrawingOrigin() const { return origin; }
    // The window's pixels per inch (a client context's), used for sticker sizes and the preview.
    wxSize GetScreenPPI() const;

    bool IsModified() const { return modified; }
    void SetModified(bool value) { modified = value; }
    bool IsEditMode() const { return editMode; }
    void SetEditMode(bool value) { editMode = value; }
    bool IsUnreadable() const { return !unreadablePath.empty(); }
    // The label sheet scaled into the area (what the preview shows), drawn on the device.
    void DrawPreview(wxDC& dc, const wxSize& area);

private:
    wxBitmap PaperOutsideTheLabel(const wxBitmap& sticker) const;
    void ApplyTemplate(const StickerTemplate& newStock);
    void FitViewScale(const wxSize& area, bool reduceOnly);
    void Changed();
    void Select(SBItem* item);
    void Post(wxEventType type);
    wxRect WindowRect(const SBItem* item) const;

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnContextMenu(wxContextMenuEvent&) {}

    wxString clipartRoot;
    wxString templateFolder;
    StickerTemplate stock;
    int stickerWidth = 0;
    int stickerHeight = 0;
    wxImage overlay;
    wxColour stickerColour = *wxWHITE;

    wxImage photo;
    wxString photoPath;
    wxPoint photoPosition;
    float zoom = 1.0f;

    SBItemList items;
    SBItem* selection = nullptr;
    bool modified = false;
    bool editMode = false;
    float viewScale = -1.0f;
    wxPoint origin;
    int printFrom = 1;
    int printTo = 1;
    int dragMode = 0;
    wxPoint lastMouse;
    wxString unreadablePath;

    wxDECLARE_EVENT_TABLE();
};
