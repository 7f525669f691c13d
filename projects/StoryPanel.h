// The page of the story and diary maker: a white panel painted with the page's picture frame, background
// colour and one picture area, carrying the page's rich-text fields as child windows. The user replaces
// the picture by double-clicking (through the select-and-crop dialog) or by dropping a library photo on it.
#pragma once
#include <memory>

#include <wx/bitmap.h>
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "projects/StoryPageFields.h"

class ContentItemList;
class StoryPanel;
class VynContentDataObject;
class ZKOpenCropDlg;

// Takes a dragged library photo onto the picture area; plain files from other programs are refused.
class StoryPanelDropTarget : public wxDropTarget
{
public:
    explicit StoryPanelDropTarget(StoryPanel* panel);
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult defaultAction) override;
    // The payload once its data arrived: only the first item counts, and only a photo.
    wxDragResult Deliver(wxCoord x, wxCoord y, wxDragResult defaultAction);
    VynContentDataObject* GetPayload() const;

private:
    StoryPanel* panel;
};

class StoryPanel : public wxPanel, public StoryPageCanvas
{
public:
    static constexpr int kWidth = 402;
    static constexpr int kHeight = 496;
    // The frame image is drawn at this share of its size.
    static constexpr float kFrameScale = 0.4f;

    StoryPanel(wxWindow* parent, ContentItemList* photos, wxWindowID id);
    ~StoryPanel() override;

    // A position or size other than the default ones replaces the picture area's; the picture is fitted
    // into the area without enlarging. An unreadable file leaves no picture (the path stays). No repaint.
    void SetImage(const wxString& path, const wxPoint& position, const wxSize& size, bool templatePicture);
    // An empty or unreadable path leaves no frame. Marks the page changed and repaints.
    void SetFrame(const wxString& path);
    // Removes the picture and the frame and clears the changed flag.
    void ClearImage();
    void ChooseImage();
    // A photo dropped inside the picture area of a page with a layout replaces the picture.
    void DropImageAt(int x, int y, const wxString& path);
    // Paints the whole page: background with its outline, frame, picture.
    void PaintPage(wxDC& dc);

    // What the page fields use.
    wxWindow* GetCanvasWindow() override { return this; }
    wxString GetCanvasTemplateName() const override { return templateName; }
    wxString GetPicturePath() const override { return imagePath; }
    void SetPicture(const wxString& path, const wxRect& rect, bool templatePicture) override
    {
        SetImage(path, rect.GetPosition(), rect.GetSize(), templatePicture);
    }
    void ClearPictureAndFrame() override { ClearImage(); }
    bool IsCanvasChanged() const override { return changed; }
    void SetCanvasChanged(bool flag) override { changed = flag; }

    const wxString& GetImagePath() const { return imagePath; }
    const wxString& GetTemplateName() const { return templateName; }
    void SetTemplateName(const wxString& name) { templateName = name; }
    const wxString& GetFramePath() const { return framePath; }
    const wxImage& GetFrameImage() const { return frameImage; }
    bool HasImage() const { return picture.IsOk(); }
    const wxBitmap& GetPicture() const { return picture; }
    wxRect GetImageArea() const { return imageArea; }
    bool IsTemplateImage() const { return templateImage; }
    bool IsChanged() const { return changed; }
    void SetChanged(bool flag) { changed = flag; }
    const wxString& GetImagesFolder() const { return imagesFolder; }
    ZKOpenCropDlg* GetCropDialog() const { return cropDialog; }
    ContentItemList* GetPhotoList() const { return photos.get(); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnCropDone(wxCommandEvent& event);
    void RefreshImageArea();

    wxRect imageArea = wxRect(0, 0, 0, 0);
    wxBitmap picture;
    wxString imagePath;
    wxString templateName;
    bool templateImage = false;
    bool changed = false;
    ZKOpenCropDlg* cropDialog = nullptr;
    // A copy of the opening view's list: that list may go (a card pulled out) while this window is open.
    std::unique_ptr<ContentItemList> photos;
    wxImage frameImage;
    wxString framePath;
    wxString imagesFolder;

    wxDECLARE_EVENT_TABLE();
};
