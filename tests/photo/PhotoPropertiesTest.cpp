// The properties window over JPEG files of a local source: the facts shown, saving on a change of photo,
// the keywords, and a photo whose file cannot take the edits.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "app/common/ProgramEvents.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/PhotoMetadata.h"
#include "photo/PhotoProperties.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "views/ThumbnailStrip.h"

namespace {

// Drives a properties window over JPEG files in a local source and checks its fields, its saves
// and the photo's stored keywords. A test adds photos, sets the list's current index and calls
// Open; Choose then moves to another photo through the notice that the thumbnail strip would send.
// Edits go straight into the text controls, and results are read back from the fields, from the
// file's bytes or through a fresh metadata read. The fixture holds the window and its owner frame
// between these steps, and TearDown destroys the window first unless the test has closed it and
// cleared the pointer.
class PropertiesTest : public testing::Test
{
protected:
    void SetUp() override { owner = new wxFrame(nullptr, wxID_ANY, wxT("Page"), wxPoint(0, 0), wxSize(300, 200)); }
    void TearDown() override
    {
        if (window)
            window->Destroy();
        owner->Destroy();
        // wxWidgets deletes a destroyed top-level window later, in idle time, so pending work is
        // let through before the next test starts.
        Drain();
    }
    PhotoProperties* Open()
    {
        window = PhotoProperties::Open(source.list, owner);
        Drain();
        return window;
    }
    void Choose(long index)
    {
        // The strip's own notice, as a click on its thumbnail sends it.
        window->GetItemList()->SetCurrentIndex(index);
        // The event carries no index, so the list's current index has to be set before it is sent.
        wxCommandEvent event(EVT_CONTENT_SELECTION_CHANGED, window->GetId());
        event.SetEventObject(window->GetThumbnailStrip());
        window->GetEventHandler()->ProcessEvent(event);
    }
    wxString Field(PhotoProperties::Row row) const { return window->GetField(row)->GetValue(); }

    // Fixture members are destroyed after TearDown, so the source outlives the window opened on
    // its list.
    PhotoSource source;
    wxFrame* owner = nullptr;
    PhotoProperties* window = nullptr;
};

// Reads through a new metadata object, so the answer comes from the disk and not from anything the
// window holds.
wxString TitleInFile(const wxString& path)
{
    PhotoMetadata metadata(path);
    metadata.Read();  // false without EXIF data, which the title does not need
    return metadata.title;
}

}  // namespace

TEST_F(PropertiesTest, ShowsTheFactsOfTheCurrentPhoto)
{
    CIPhoto* first = source.Add({320, 240, "2011-05-04 10:00:00"});
    CIPhoto* second = source.Add({200, 100, ""});
    first->keywords.Add(wxT("beach"));
    first->keywords.Add(wxT("sun"));
    second->longitude = 10.5;
    source.list->SetCurrentIndex(0);
    ASSERT_NE(Open(), nullptr);
    // Set after the window has filled its fields on opening, which is why Fill is called again
    // below.
    first->width = 320;
    first->height = 240;
    window->Fill();
    EXPECT_EQ(Field(PhotoProperties::FileName), first->path);
    EXPECT_EQ(Field(PhotoProperties::Type), wxT("JPG"));
    EXPECT_EQ(Field(PhotoProperties::Dimensions), wxT("320 x 240"));
    EXPECT_EQ(Field(PhotoProperties::Keywords), wxT("beach; sun"));
    EXPECT_FALSE(Field(PhotoProperties::Size).empty());
    EXPECT_TRUE(window->GetField(PhotoProperties::Title)->IsEnabled());
    // Filling the fields from the photo must not count as an edit.
    EXPECT_FALSE(window->IsModified());
    Screenshot(wxT("properties"));
    // No position in the file: the stored one, and nothing for the missing latitude.
    Choose(1);
    EXPECT_EQ(Field(PhotoProperties::Longitude), wxT("10.500000"));
    EXPECT_EQ(Field(PhotoProperties::Latitude), wxString());
}

TEST_F(PropertiesTest, AnEditedTitleIsSavedBeforeTheNextPhotoIsShown)
{
    CIPhoto* first = source.Add({320, 240, ""});
    CIPhoto* second = source.Add({320, 240, ""});
    source.list->SetCurrentIndex(0);
    ASSERT_NE(Open(), nullptr);
    window->GetField(PhotoProperties::Title)->SetValue(wxT("Harbour"));
    EXPECT_TRUE(window->IsModified());
    Choose(1);
    EXPECT_EQ(TitleInFile(first->path), wxT("Harbour"));
    EXPECT_EQ(window->GetCurrentItem(), second);
    // Choosing again without an edit writes nothing.
    const std::string untouched = ReadAll(second->path);
    // Leaving the second photo would save it if it were taken as modified; equal bytes before and
    // after show that no write changed it.
    Choose(0);
    EXPECT_EQ(ReadAll(second->path), untouched);
    EXPECT_EQ(Field(PhotoProperties::Title), wxT("Harbour"));
}

TEST_F(PropertiesTest, APhotoThatCannotBeWrittenSaysSoAndStaysOpen)
{
    CIPhoto* photo = source.Add({320, 240, ""});
    source.list->SetCurrentIndex(0);
    ASSERT_NE(Open(), nullptr);
    const std::string before = ReadAll(photo->path);
    chmod(photo->path.fn_str(), 0444);
    window->GetField(PhotoProperties::Title)->SetValue(wxT("Locked"));
    // Has to exist before Save runs, so that the message Save raises is recorded and can be
    // counted.
    MessageBoxRecorder answers;
    EXPECT_FALSE(window->Save());
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_TRUE(answers.boxes[0].message.Contains(wxT("could not be saved")));
    EXPECT_EQ(ReadAll(photo->path), before);
    chmod(photo->path.fn_str(), 0644);
}

TEST_F(PropertiesTest, ClosingWithoutSavingGivesTheKeywordsBack)
{
    CIPhoto* photo = source.Add({320, 240, ""});
    photo->keywords.Add(wxT("beach"));
    source.list->SetCurrentIndex(0);
    ASSERT_NE(Open(), nullptr);
    photo->keywords.Add(wxT("added"));  // as the keyword editor does on OK
    // A forced close cannot be vetoed, so the window goes without saving.
    window->Close(true);
    // Cleared because the window is on its way out; TearDown would otherwise call Destroy on it
    // again.
    window = nullptr;
    Drain();
    // The list went from beach to beach and added, and must be back to the one entry it had on
    // opening.
    ASSERT_EQ(photo->keywords.size(), 1u);
    EXPECT_EQ(photo->keywords[0], wxT("beach"));
}
