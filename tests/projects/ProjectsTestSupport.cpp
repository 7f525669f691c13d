/*
 * Lends the maker tests path settings for the life of an object and makes simple pictures for
 * them. Both settings classes read the old value of a key before writing a new one, and their
 * destructors write the old values back. They share the one wxConfig of the process, so objects
 * that set the same key must be nested, the last made going first.
 */
#include "tests/projects/ProjectsTestSupport.h"

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/filename.h>

#include "app/common/AppResources.h"
#include "app/common/FileOperations.h"
#include "tests/views/PhotoViewsTestSupport.h"
#include "tests/support/TestMedia.h"

MakerGraphics::MakerGraphics(const wxString& language) : root(MakeTempFolder(wxT("graphics")))
{
    wxFileName relative = wxFileName::DirName(root);
    relative.MakeRelativeTo(GetProgramFilePath(wxString()));
    SetPath(wxT("Graphics"), relative.GetPath());
    SetLanguage(language);
}

MakerGraphics::~MakerGraphics()
{
    wxConfigBase* config = wxConfigBase::Get();
    // A key that was missing before comes back as an empty string, since that is what was read for
    // it.
    for (const auto& [key, value] : saved)
        config->Write(key, value);
    if (AppResources* resources = GetAppResources())
        resources->SetLanguage(wxString());
}

void MakerGraphics::SetPath(const wxString& name, const wxString& value)
{
    wxConfigBase* config = wxConfigBase::Get();
    const wxString key = wxT("/Paths/") + name;
    // Only the first change of a key records its value; a later one would save the test's own
    // setting as the original.
    if (!saved.count(key))
        saved[key] = config->Read(key, wxString());
    config->Write(key, value);
}

wxString MakerGraphics::MakeFolder(const wxString& relative) const
{
    const wxString path = root + wxT("/") + relative;
    wxFileName::Mkdir(path, 0755, wxPATH_MKDIR_FULL);
    return path;
}

void MakerGraphics::SetLanguage(const wxString& locale)
{
    if (AppResources* resources = GetAppResources())
        resources->SetLanguage(locale);
}

MakerPaths::MakerPaths(std::initializer_list<std::pair<const wxChar*, const wxChar*>> values)
{
    wxConfigBase* config = wxConfigBase::Get();
    for (const auto& [name, value] : values) {
        const wxString key = wxString(wxT("/Paths/")) + name;
        saved[key] = config->Read(key, wxString());
        config->Write(key, wxString(value));
    }
}

MakerPaths::~MakerPaths()
{
    wxConfigBase* config = wxConfigBase::Get();
    for (const auto& [key, value] : saved)
        config->Write(key, value);
}

wxImage SolidImage(int width, int height, const wxColour& colour, int alpha)
{
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    if (alpha >= 0) {
        image.InitAlpha();
        memset(image.GetAlpha(), alpha, static_cast<size_t>(width) * height);
    }
    return image;
}

void WritePng(const wxString& path, const wxImage& image)
{
    // A failed assertion leaves only this function, so the calling test runs on without the file.
    ASSERT_TRUE(image.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
}

wxImage EllipseShape(int width, int height)
{
    wxImage image = SolidImage(width, height, *wxWHITE, 255);
    unsigned char* alpha = image.GetAlpha();
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Measured from the middle of the pixels: at width 10 the centre is 4.5 and column 0
            // gives -4.5 / 5 = -0.9, so the ellipse reaches the edge columns.
            const double dx = (x - cx) / (width / 2.0);
            const double dy = (y - cy) / (height / 2.0);
            if (dx * dx + dy * dy <= 1.0)
                alpha[y * width + x] = 0;
        }
    return image;
}
