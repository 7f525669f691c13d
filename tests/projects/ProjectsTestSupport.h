// Shared by the maker tests: a graphics folder of the test's own, "/Paths/<name>" settings that go back to
// what they were, and pictures written as files.
#pragma once

#include <initializer_list>
#include <map>
#include <utility>

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/string.h>

// Points "/Paths/Graphics" at a fresh folder and sets other "/Paths/<name>" values while it lives; the
// interface language folder is set from the locale name given (empty: none).
class MakerGraphics
{
public:
    explicit MakerGraphics(const wxString& language = wxString());
    ~MakerGraphics();

    void SetPath(const wxString& name, const wxString& value);
    // Makes a folder (and its parents) below the graphics folder; returns its full path.
    wxString MakeFolder(const wxString& relative) const;
    void SetLanguage(const wxString& locale);

    wxString root;  // the graphics folder, without a trailing separator

private:
    std::map<wxString, wxString> saved;
};

// Sets "/Paths/<name>" values (below the graphics folder as it is) while it lives.
class MakerPaths
{
public:
    MakerPaths(std::initializer_list<std::pair<const wxChar*, const wxChar*>> values);
    ~MakerPaths();

private:
    std::map<wxString, wxString> saved;
};

// A solid picture, optionally with an alpha channel of one value.
wxImage SolidImage(int width, int height, const wxColour& colour, int alpha = -1);
void WritePng(const wxString& path, const wxImage& image);
// A shape picture: opaque (alpha 255) outside a centred ellipse, transparent inside.
wxImage EllipseShape(int width, int height);
