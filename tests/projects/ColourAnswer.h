// The toolkit's colour dialog answered instead of the user.
#pragma once

#include <wx/colour.h>
#include <wx/modalhook.h>

// Ends colour dialogs with the answer given; with OK the dialog holds the colour given, as if picked.
// Other modal dialogs are shown as usual.
class ColourAnswer : public wxModalDialogHook
{
public:
    ColourAnswer(int answer, const wxColour& colour) : answer(answer), colour(colour) { Register(); }
    ~ColourAnswer() override { Unregister(); }
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    int answer;
    wxColour colour;
};
