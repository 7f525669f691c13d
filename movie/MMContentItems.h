// The content items of a movie project: photos and videos of the library, text slides and the transitions
// that follow each of them. Each writes its settings to the XML text stored per frame and reads it back.
#pragma once
#include <atomic>
#include <cstdint>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/string.h>

#include "library/ContentItem.h"
#include "library/ItemRef.h"

class wxDC;

enum MMItemType : int32_t { MM_NONE = 0, MM_PHOTO = 1, MM_VIDEO = 2, MM_TEXT = 3, MM_TRANSITION = 4 };

// A frame is shared by the project's frame list and whatever else holds it meanwhile (the strip's
// drag): AddRef/Release or a CountedRef, freed with its last holder. One never handed to a holder is
// deleted by whoever made it.
class MMContentItemBase
{
public:
    MMContentItemBase() = default;
    MMContentItemBase(const MMContentItemBase&) = delete;
    MMContentItemBase& operator=(const MMContentItemBase&) = delete;
    virtual ~MMContentItemBase() = default;
    void AddRef() const { references.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t HolderCount() const { return references.load(std::memory_order_acquire); }

    virtual bool Prepare() { return false; }
    // Photo, video and text: not owned by the caller. Transition: a new image the caller owns.
    virtual wxImage* GetDisplayImage() = 0;
    virtual wxString ToXml() = 0;
    // False when the text is not XML; then nothing changes.
    virtual bool FromXml(const wxString& xml) = 0;
    virtual int32_t GetMediaItemId() { return 0; }
    virtual int32_t GetDuration() = 0;
    virtual wxString GetFilePath() { return wxString(); }

    int32_t type = MM_NONE;

private:
    mutable std::atomic<int32_t> references{0};
};

class MMCIPhoto : public MMContentItemBase
{
public:
    // Holds the photo (a reference, as every holder of an item).
    explicit MMCIPhoto(CIPhoto* photo);
    MMCIPhoto(const wxString& xml, int32_t mediaItemId);
    ~MMCIPhoto() override;

    bool Prepare() override;
    wxImage* GetDisplayImage() override;
    wxString ToXml() override;
    bool FromXml(const wxString& xml) override;
    int32_t GetMediaItemId() override;
    int32_t GetDuration() override { return Duration; }
    wxString GetFilePath() override;

    CountedRef<CIPhoto> mediaItem;
    int32_t Duration = 5;
    int32_t Scale = 100;
    bool ScaleToFit = true;
    int32_t Effect = 0;

private:
    void SetDefaults();

    // The file of a frame that came from outside the library, as its XML keeps it.
    wxString outsidePath;
};

class MMCIVideo : public MMContentItemBase
{
public:
    // Holds the clip (a reference); In and Out span the whole clip.
    explicit MMCIVideo(CIVideo* video);
    MMCIVideo(const wxString& xml, int32_t mediaItemId);
    ~MMCIVideo() override;

    bool Prepare() override;
    wxImage* GetDisplayImage() override;
    wxString ToXml() override;
    bool FromXml(const wxString& xml) override;
    int32_t GetMediaItemId() override;
    // (Out - In) in whole seconds.
    int32_t GetDuration() override;
    wxString GetFilePath() override;
    // The clip's length in seconds as the library knows it (its thumbnail is loaded when it is unknown).
    int32_t ClipLength();
    // Out cut at the clip's end; In past Out spans the whole clip again.
    void FitToClip();

    CountedRef<CIVideo> mediaItem;
    int32_t Effect = 0;
    int32_t Scale = 100;
    bool ScaleToFit = true;
    int32_t MVolume = 100;
    bool MKeepOriginal = true;
    int64_t In = 0;   // milliseconds
    int64_t Out = 0;  // milliseconds

private:
    void SetDefaults();

    // The file of a frame that came from outside the library, as its XML keeps it.
    wxString outsidePath;
};

class MMCIText : public MMContentItemBase
{
public:
    MMCIText(int width, int height);
    MMCIText(int width, int height, const wxString& xml);
    // Removes the slide's JPEG file.
    ~MMCIText() override;

    bool Prepare() override;
    wxImage* GetDisplayImage() override;
    wxString ToXml() override;
    bool FromXml(const wxString& xml) override;
    int32_t GetDuration() override { return Duration; }

    void RenderImage();
    // Renders and writes the slide as a JPEG under its file name (chosen once, in a private folder).
    bool SaveImageFile();
    void SetFontStyle(int style);
    int GetFontStyle() const;
    void SetColor(const wxColour& colour);
    void SetBGColor(const wxColour& colour);
    // Both redraw flags: after every change of the text, font, colours, alignment or duration.
    void SetDirty() { renderNeeded = saveNeeded = true; }

    // Splits at newlines (at most 100 lines), measures, and unless measureOnly draws the block into the
    // box; returns the block's size when measuring, else the box's size.
    static wxSize DrawTextLines(wxDC& dc, const wxString& text, int x, int y, int boxWidth, int boxHeight,
                                bool measureOnly, int alignment);

    int slideWidth = 0;
    int slideHeight = 0;
    wxImage image;
    wxString fileName;
    wxString text;
    int32_t alignment = 0;
    wxFont font;
    wxColour colour;
    wxColour bgColour;
    int32_t Duration = 5;
    bool renderNeeded = true;
    bool saveNeeded = true;

private:
    void SetDefaults();
};

class MMCITransition : public MMContentItemBase
{
public:
    MMCITransition();
    explicit MMCITransition(const wxString& xml);

    wxImage* GetDisplayImage() override;
    wxString ToXml() override;
    bool FromXml(const wxString& xml) override;
    int32_t GetDuration() override { return Duration; }

    int32_t TType = 0;
    int32_t Duration = 5;
};

// Text and project fonts: 12 points, sans-serif, regular.
wxFont DefaultMovieFont();
// 2 when italic, plus 1 when bold.
int FontStyleBits(const wxFont& font);
void ApplyFontStyleBits(wxFont& font, int style);
