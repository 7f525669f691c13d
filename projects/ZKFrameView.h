// The frame maker's canvas: one photo under a decorative frame picture with an optional block of text lines on
// top. The user drags the photo and the text; the composition is saved at the frame picture's own resolution.
// Positions are kept in frame-picture pixels (what is saved) and in view pixels (what is drawn).
#pragma once

#include <wx/arrstr.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

// Sent to the parent each time the view sets its modified flag; the event's number is the flag.
wxDECLARE_EVENT(EVT_FRAME_VIEW_MODIFIED, wxCommandEvent);

class ZKFrameView : public wxWindow {
public:
    ZKFrameView(wxWindow* parent, wxWindowID id);

    // Percent; the owner sets the range before the first photo.
    void SetZoomRange(int minimum, int maximum);
    // Takes a copy of the photo (null: none) and starts over: no text, turns, flips or offsets, not modified.
    // Returns the starting zoom in percent (100 without a photo).
    int SetPhoto(const wxImage* photo);
    // A missing file keeps the frame shown; one that cannot be read leaves the view without a frame.
    void SetFrame(const wxString& path);
    void SetZoom(int percent);
    void RotatePhotoLeft();
    void RotatePhotoRight();
    void FlipPhotoVertical();
    void FlipPhotoHorizontal();
    void RotateFrameLeft();
    void RotateFrameRight();
    // wxALIGN_LEFT, wxALIGN_CENTER_HORIZONTAL or wxALIGN_RIGHT.
    void SetTextAlignment(int alignment);
    void SetText(const wxArrayString& lines);
    // The saved image draws the text at twice the size asked for, the view at that times the view scale.
    void SetTextFont(const wxString& face, int size, bool bold, bool italic, bool underlined, const wxColour& colour);
    // Writes the composition as JPEG; true when the file was written (then the view is no longer modified).
    bool SaveImage(const wxString& path);
    void SetModified(bool modified);

    bool IsModified() const { return modified; }
    bool HasPhoto() const { return photo.IsOk(); }
    bool HasFrame() const { return frameImage.IsOk(); }

    // The composition at the frame picture's resolution, text included (what SaveImage writes).
    wxImage RenderComposition() const;
    // The composition as the view draws it, at the frame rectangle's size (empty without photo or frame).
    wxImage RenderShown() const;

    float GetZoom() const { return zoom; }
    float GetViewScale() const { return viewScale; }
    const wxRect& GetFrameRect() const { return frameRect; }
    int GetPhotoTurns() const { return photoTurns; }
    int GetFrameTurns() const { return frameTurns; }
    bool IsFlippedVertically() const { return flipVertical; }
    bool IsFlippedHorizontally() const { return flipHorizontal; }
    wxPoint GetPhotoOffset() const { return photoOffset; }
    wxPoint GetPhotoViewOffset() const { return photoViewOffset; }
    wxPoint GetTextPosition() const { return textPosition; }
    wxPoint GetTextViewPosition() const { return textViewPosition; }
    int GetTextBlockWidth() const { return blockWidth; }
    int GetLineHeight() const { return lineHeight; }
    int GetTextSize() const { return textSize; }
    int GetAlignment() const { return alignment; }
    const wxFont& GetViewFont() const { return viewFont; }
    const wxArrayString& GetText() const { return text; }
    const wxImage& GetShownFrame() const { return shownFrame; }
    wxSize GetShownPhotoSize() const { return wxSize(shownWidth, shownHeight); }
    bool IsDraggingPhoto() const { return draggingPhoto; }
    bool IsDraggingText() const { return draggingText; }

private:
    void UpdateLayout();
    void RenderShownPhoto();
    void MeasureText();
    wxRect TextRect() const;

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

    wxImage photo;
    std::vector<uint8_t> shownPhoto;
    int shownWidth = 0;
    int shownHeight = 0;
    wxImage frameImage;
    wxImage shownFrame;
    float zoom = 1.0f;
    float viewScale = 1.0f;
    bool flipVertical = false;
    bool flipHorizontal = false;
    int photoTurns = 0;
    int frameTurns = 0;
    float zoomMinimum = 0.1f;
    float zoomMaximum = 2.0f;
    wxArrayString text;
    int lineHeight = 0;
    int textSize = 24;
    wxFont viewFont;
    wxColour textColour;
    int alignment = 0;
    wxRect frameRect;
    wxPoint lastMouse;
    bool draggingPhoto = false;
    bool draggingText = false;
    wxPoint photoOffset;
    wxPoint photoViewOffset;
    wxPoint textPosition;
    wxPoint textViewPosition;
    int blockWidth = 0;
    bool modified = false;
};
