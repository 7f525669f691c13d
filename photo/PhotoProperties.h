// The facts of one photo with its editable title, description and keywords. The strip holds every photo
// of the page; choosing another saves the shown photo's pending edits first.
#pragma once

#include <wx/arrstr.h>

#include "views/PhotoWizardBase.h"

class ContentItem;
class ContentItemList;
class XMLBitmapButton;
class wxTextCtrl;

class PhotoProperties : public PhotoWizardBase
{
public:
    PhotoProperties(ContentItemList* list, wxWindow* parent);

    // The window over the page's list, handed to DisposeWizardFrame; null when it was not made.
    static PhotoProperties* Open(ContentItemList* list, wxWindow* parent);

    void Fill();
    // False (and the user is told) when the photo's data could not be written.
    bool Save();
    void UpdateTitle() override;
    // The keyword editor over the shown photo's keywords; true when it ended with OK.
    bool EditKeywords();

    bool IsModified() const { return modified; }
    ContentItem* GetCurrentItem() const { return currentItem; }
    wxTextCtrl* GetField(int row) const { return fields[row]; }

    // Rows of the fields, in their order on screen.
    enum Row { FileName, Title, Description, Keywords, Type, Dimensions, Size, Date, Longitude, Latitude, RowCount };

private:
    void CreateContent();
    void RestoreKeywords();
    void OnTextChanged(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnModify(wxCommandEvent& event);
    void OnStripChoice(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);

    ContentItem* currentItem;
    wxTextCtrl* fields[RowCount];
    XMLBitmapButton* modifyButton;
    bool modified;
    // The keywords as the shown photo had them, so that closing without saving gives them back.
    wxArrayString keywordsAtFill;
};
