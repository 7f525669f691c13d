/*
 * Gathers the lines that wxTextWrapper reports while it wraps a text into one string with newlines
 * between them.
 */
#include "ui/WrappedText.h"

#include <wx/textwrapper.h>
#include <wx/window.h>

namespace {

class LineJoiner : public wxTextWrapper
{
public:
    wxString Join(wxWindow* window, const wxString& text, int width)
    {
        Wrap(window, text, width);
        return result;
    }

protected:
    void OnOutputLine(const wxString& line) override { result += line; }
    void OnNewLine() override { result += wxT("\n"); }

private:
    wxString result;
};

}  // namespace

wxString WrapTextToWidth(wxWindow* window, const wxString& text, int width)
{
    // A fresh joiner for each call starts with an empty result.
    return LineJoiner().Join(window, text, width);
}
