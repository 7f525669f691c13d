// The text tools of the story maker's design panel: a font face choice, smaller and bigger, bold, italic,
// underline, text colour and the three alignments. The panel keeps the buttons' looks and the chosen face
// and colour; every tool event goes on to the owner (the maker frame), which applies it to the active
// rich-text field.
#pragma once

#include <wx/colour.h>
#include <wx/panel.h>

class wxChoice;

class ZKTextFormatPanel : public wxPanel
{
public:
    enum
    {
        ID_FACE = 523,
        ID_BOLD = 524,
        ID_ITALIC = 525,
        ID_UNDERLINE = 526,
        ID_SMALLER = 527,
        ID_BIGGER = 528,
        ID_COLOUR = 529,
        ID_ALIGN_LEFT = 530,
        ID_ALIGN_CENTRE = 531,
        ID_ALIGN_RIGHT = 532
    };

    ZKTextFormatPanel(wxWindow* parent, wxWindow* owner, wxWindowID id);

    // For the alignment buttons the look is exclusive within the three; other buttons take it alone.
    void SetToolState(int id, bool state);
    bool IsToolSelected(int id) const;
    // Selects the face entry with exactly that text; nothing when there is none.
    void SelectFace(const wxString& name);
    const wxColour& GetTextColour() const { return textColour; }
    const wxString& GetFace() const { return face; }
    wxChoice* GetFaceChoice() const { return faceChoice; }

protected:
    virtual void CreateControls();

private:
    void PassOn(wxEvent& event);
    void OnToggle(wxCommandEvent& event);
    void OnAlign(wxCommandEvent& event);
    void OnColour(wxCommandEvent& event);
    void OnFace(wxCommandEvent& event);
    void OnPlain(wxCommandEvent& event);

    wxWindow* owner;
    int idBase = 0;
    wxColour textColour;
    wxString face;
    wxChoice* faceChoice = nullptr;

    wxDECLARE_EVENT_TABLE();
};
