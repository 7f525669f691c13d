/*
 * Shows one story page and lets the user swap its picture. A double-click ends in OnCropDone and a
 * dropped photo in DropImageAt; both hand a path to SetImage, which decodes and scales the file
 * once into a bitmap, and then invalidate the picture area, so painting merely draws what is
 * ready. The picture area is the state they share: it sets the size to scale to, accepts or
 * refuses a drop and centres the bitmap.
 */
#include "projects/StoryPanel.h"

#include <memory>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/common/ImageUtils.h"
#include "app/common/ProgramEvents.h"
#include "app/common/SpecialFolders.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/VynContentDataObject.h"
#include "projects/DrawPictureFrame.h"
#include "projects/MakerFolders.h"
#include "projects/ZKOpenCropDlg.h"

// The base class takes ownership of the data object. The panel is merely pointed to; it owns this
// target through SetDropTarget.
StoryPanelDropTarget::StoryPanelDropTarget(StoryPanel* target)
    : wxDropTarget(new VynContentDataObject()), panel(target)
{
}

VynContentDataObject* StoryPanelDropTarget::GetPayload() const
{
    return static_cast<VynContentDataObject*>(GetDataObject());
}

wxDragResult StoryPanelDropTarget::OnData(wxCoord x, wxCoord y, wxDragResult defaultAction)
{
    // GetData fills the data object with what was dragged; the payload must not be read before it
    // has succeeded.
    if (!GetData())
        return wxDragNone;
    return Deliver(x, y, defaultAction);
}

wxDragResult StoryPanelDropTarget::Deliver(wxCoord x, wxCoord y, wxDragResult defaultAction)
{
    ContentItemList* items = GetPayload()->GetItems(false, false);
    if (!items || items->GetCount() == 0)
        return wxDragNone;
    ContentItem* first = items->GetItem(0);
    if (!first || first->MediaType() != MEDIA_PHOTO)
        return wxDragNone;
    panel->DropImageAt(x, y, first->path);
    return defaultAction;
}

wxBEGIN_EVENT_TABLE(StoryPanel, wxPanel)
    EVT_PAINT(StoryPanel::OnPaint)
    EVT_LEFT_DCLICK(StoryPanel::OnDoubleClick)
    EVT_COMMAND(wxID_ANY, EVT_CROP_DONE, StoryPanel::OnCropDone)
wxEND_EVENT_TABLE()

StoryPanel::StoryPanel(wxWindow* parent, ContentItemList* photoList, wxWindowID id) : photos(photoList ? photoList->Clone(false) : nullptr)
{
    // The whole page is painted by the paint handler, fields included behind their own windows.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Two-step creation: the base was built by its default constructor, so the background style is
    // in place before the native window exists.
    Create(parent, id, wxDefaultPosition, wxSize(kWidth, kHeight), wxTAB_TRAVERSAL | wxNO_BORDER, wxT("panel"));
    SetMinSize(wxSize(kWidth, kHeight));
    SetBackgroundColour(*wxWHITE);
    SetDropTarget(new StoryPanelDropTarget(this));
    // The user's pictures for the pages, private to the user.
    wxFileName folder
        = wxFileName::DirName(MakeMakerFolder(GetUserDataFolder(), {wxT("StoryMaker"), wxT("Images")}, true));
    folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    imagesFolder = folder.GetPath();
}

// The fields and an open crop dialog are child windows and go with the panel.
StoryPanel::~StoryPanel() = default;

void StoryPanel::SetImage(const wxString& path, const wxPoint& position, const wxSize& size, bool templatePicture)
{
    imagePath = path;
    templateImage = templatePicture;
    // The old bitmap goes first, so each early return below leaves a page without a picture and
    // the changed flag as it was.
    picture = wxBitmap();
    if (position != wxDefaultPosition)
        imageArea.SetPosition(position);
    if (size != wxDefaultSize)
        imageArea.SetSize(size);
    if (path.IsEmpty() || !wxFileName::FileExists(path))
        return;
    wxImage image;
    if (!LoadDecodablePicture(path, image))
        return;
    std::unique_ptr<wxImage> fitted(ScaleImageCopy(image, imageArea.width, imageArea.height));
    if (!fitted || !fitted->IsOk())
        return;
    picture = wxBitmap(*fitted);
    changed = true;
}

void StoryPanel::SetFrame(const wxString& path)
{
    frameImage = wxImage();
    if (!path.IsEmpty())
        LoadDecodablePicture(path, frameImage);
    framePath = path;
    changed = true;
    Refresh();
}

void StoryPanel::ClearImage()
{
    picture = wxBitmap();
    imagePath.clear();
    SetFrame(wxString());
    // SetFrame raises the changed flag, so it has to be lowered after that call, not before.
    changed = false;
    Refresh();
}

void StoryPanel::ChooseImage()
{
    if (!cropDialog)
        ZKOpenCropDlg::OpenInPlaceOf(this, cropDialog, imagesFolder, false, photos.get(), wxT("Diary SelectImage"));
}

void StoryPanel::OnCropDone(wxCommandEvent& event)
{
    // An empty answer keeps the current picture; the panel is shown and the dialog dropped either
    // way.
    if (!event.GetString().IsEmpty()) {
        SetImage(event.GetString(), wxDefaultPosition, wxDefaultSize, false);
        RefreshImageArea();
    }
    Show();
    // A save answers twice; the second answer finds no dialog left.
    if (cropDialog) {
        cropDialog->Destroy();
        cropDialog = nullptr;
    }
}

void StoryPanel::DropImageAt(int x, int y, const wxString& path)
{
    // The right and bottom edges are exclusive: an area at x 10 with width 100 takes drops from 10
    // to 109.
    if (templateName.IsEmpty() || !imageArea.Contains(x, y))
        return;
    SetImage(path, wxDefaultPosition, wxDefaultSize, false);
    RefreshImageArea();
}

void StoryPanel::RefreshImageArea() { RefreshRect(imageArea); }

void StoryPanel::OnDoubleClick(wxMouseEvent&) { ChooseImage(); }

void StoryPanel::PaintPage(wxDC& dc)
{
    const wxRect client(wxPoint(0, 0), GetClientSize());
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(client);
    DrawPictureFrame(dc, frameImage, client.x, client.y, client.width, client.height, kFrameScale, false);
    // Centres the picture in its area, over the frame: a width of 120 in an area at x 50 with
    // width 200 starts at 50 + (200 - 120) / 2 = 90.
    if (picture.IsOk())
        dc.DrawBitmap(picture, imageArea.x + (imageArea.width - picture.GetWidth()) / 2,
            imageArea.y + (imageArea.height - picture.GetHeight()) / 2, false);
}

void StoryPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PaintPage(dc);
}
