// The new sticker page dialog over template files written by the test: the stocks in file order, the
// language's own file, damaged values, and OK taking the stock of that moment only with a valid name.
#include <gtest/gtest.h>
#include <wx/file.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "projects/DlgStckCreateProject.h"
#include "tests/projects/ProjectsTestSupport.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestMedia.h"
#include "tests/views/PhotoViewsTestSupport.h"

namespace {

void WriteText(const wxString& path, const char* text)
{
    // Opening for writing empties an existing file, so a second call replaces the text. The file
    // closes at the end of the function, before a dialog reads it.
    wxFile file(path, wxFile::write);
    file.Write(text, strlen(text));
}

// The second sticker has no name and a word for its column count, and an element of another kind
// stands before it. The third leaves out the spacing and margins.
const char* const kThree =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Stickers>"
    "<Sticker Name=\"Address\" Width=\"2625\" Height=\"1000\" Columns=\"3\" Rows=\"10\" SpaceH=\"125\" SpaceV=\"0\" "
    "MarginLeft=\"187\" MarginTop=\"500\" Template=\"a.png\"/>"
    "<Other Name=\"skipped\"/>"
    "<Sticker Width=\"4000\" Height=\"2000\" Columns=\"two\" Rows=\"5\"/>"
    "<Sticker Name=\"Round\" Width=\"2500\" Height=\"2500\" Columns=\"3\" Rows=\"4\"/>"
    "</Stickers>";

// The handler runs before this returns, so a test can look at the dialog's state on the next line.
void PressOk(DlgStckCreateProject& dialog)
{
    wxCommandEvent click(wxEVT_BUTTON, DlgCreateProject::kOkId);
    click.SetEventObject(&dialog);
    dialog.ProcessWindowEvent(click);
}

}  // namespace

TEST(DlgStckCreateProject, ListsTheStocksAndTakesTheChosenOneAtAValidOk)
{
    const wxString folder = MakeTempFolder(wxT("templates"));
    // The dialog fills its list while it is constructed, so the template file has to be there
    // first.
    WriteText(folder + wxT("/Stickers.xml"), kThree);
    DlgStckCreateProject dialog(nullptr, folder);
    EXPECT_EQ(wxT("Create New Stickers Page"), dialog.GetTitle());
    EXPECT_EQ(wxT("Enter Stickers Page name:"), dialog.GetPrompt());
    wxListBox* list = dialog.GetTemplateList();
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(3u, list->GetCount());
    EXPECT_EQ(wxT("Address"), list->GetString(0));
    // A sticker without a name is listed as Error and not dropped. The other element takes no row,
    // so Round follows at index 2.
    EXPECT_EQ(wxT("Error"), list->GetString(1));
    EXPECT_EQ(wxT("Round"), list->GetString(2));
    EXPECT_EQ(0, list->GetSelection());
    // The word two cannot be read as a number and gives 0 columns, while the sticker keeps its
    // place in the list.
    EXPECT_EQ(0, dialog.GetStickerPages()[1].stock.Columns);
    EXPECT_EQ(2625, dialog.GetStickerPages()[0].stock.Width);
    EXPECT_EQ(wxT("a.png"), dialog.GetStickerPages()[0].stock.Template);

    MessageBoxRecorder recorder;
    dialog.CallAfter([&] {
        // Too long: the message, the dialog stays, the stock of that moment is taken all the same.
        dialog.GetNameBox()->ChangeValue(wxString(wxT('n'), 31));
        PressOk(dialog);
        EXPECT_EQ(2625, dialog.GetTemplate().Width);
        // Choosing the third stock after a refused OK shows that the next OK reads the selection
        // again: the width must go from 2625 to 2500.
        list->SetSelection(2);
        dialog.GetNameBox()->ChangeValue(wxT("Party"));
        PressOk(dialog);
        if (dialog.IsModal())
            dialog.EndModal(wxID_ABORT);
    });
    EXPECT_EQ(DlgCreateProject::kOkId, dialog.ShowModal());
    // Only the 31-character name brings up a message; the second OK ends the dialog silently.
    ASSERT_EQ(1u, recorder.boxes.size());
    EXPECT_EQ(wxT("Too many characters. Please enter a new name and try again"), recorder.boxes[0].message);
    EXPECT_EQ(2500, dialog.GetTemplate().Width);
    EXPECT_EQ(4, dialog.GetTemplate().Rows);
    EXPECT_EQ(wxT("Party"), dialog.GetProjectName());
}

TEST(DlgStckCreateProject, LanguageFileWithoutFallbackAndNoStockNoOk)
{
    MakerGraphics graphics;
    graphics.MakeFolder(wxT("de"));
    const wxString folder = graphics.MakeFolder(wxT("StickerTemplates"));
    // This file lists three stocks, so an empty list below proves that a missing language file is
    // not replaced by the general one.
    WriteText(folder + wxT("/Stickers.xml"), kThree);
    graphics.SetLanguage(wxT("de_DE"));
    {
        // No de/Stickers.xml: an empty list, and OK cannot end the dialog.
        DlgStckCreateProject dialog(nullptr, folder);
        EXPECT_EQ(0u, dialog.GetTemplateList()->GetCount());
        dialog.CallAfter([&] {
            // The name is valid, so the refusal can come only from the missing stock.
            dialog.GetNameBox()->ChangeValue(wxT("Party"));
            PressOk(dialog);
            if (dialog.IsModal())
                dialog.EndModal(wxID_ABORT);
        });
        EXPECT_EQ(wxID_ABORT, dialog.ShowModal());
    }
    graphics.MakeFolder(wxT("StickerTemplates/de"));
    // The language de_DE is looked up in the folder de. The root element has another name here and
    // its sticker is still read, so the root's name does not matter.
    WriteText(folder + wxT("/de/Stickers.xml"),
              "<Etiketten><Sticker Name=\"Rund\" Width=\"1\" Height=\"1\" Columns=\"1\" Rows=\"1\"/></Etiketten>");
    DlgStckCreateProject dialog(nullptr, folder);
    ASSERT_EQ(1u, dialog.GetTemplateList()->GetCount());
    EXPECT_EQ(wxT("Rund"), dialog.GetTemplateList()->GetString(0));

    // A file that is no XML lists nothing.
    WriteText(folder + wxT("/de/Stickers.xml"), "<Etiketten><Sticker");
    DlgStckCreateProject broken(nullptr, folder);
    EXPECT_EQ(0u, broken.GetTemplateList()->GetCount());
}
