/*
 * Gives a control test its own surroundings: a temporary folder, a configuration whose graphics
 * path leads there, and the resources and skin built on top. A GraphicsFolder has to exist before
 * the skin or controls that use it, because its constructor installs these process-wide and its
 * destructor takes them down again. Translations are separate global state: UseCatalogue builds a
 * binary catalogue in memory, saves it and switches to it, and ClearCatalogue ends that.
 */
#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <vector>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "app/common/AppResources.h"
#include "app/common/FileOperations.h"
#include "ui/SkinDocument.h"

GraphicsFolder::GraphicsFolder()
{
    char pattern[] = "/tmp/h10controls-XXXXXX";
    folder = wxString::FromUTF8(mkdtemp(pattern));
    config = new wxFileConfig(wxT("test"), wxEmptyString, folder + wxT("/Config.txt"),
                              wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    previous = wxConfigBase::Set(config);
    wxFileName relative = wxFileName::DirName(folder);
    // The path is stored relative to the program's folder: from /work/bin it would start with
    // ../../tmp/.
    relative.MakeRelativeTo(wxFileName(GetProgramFilePath(wxString())).GetPath());
    config->Write(wxT("/Paths/Graphics"), relative.GetFullPath());
    resources.reset(new AppResources);
    SetAppResources(resources.get());
}

GraphicsFolder::~GraphicsFolder()
{
    skin.reset();
    SetAppResources(nullptr);
    // Set() does not delete the configuration it replaces, so this one is swapped out first and
    // then deleted here.
    wxConfigBase::Set(previous);
    delete config;
    // Comes last because wxFileConfig writes unsaved entries to Config.txt when destroyed, which
    // needs the folder.
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

wxString GraphicsFolder::Path(const wxString& name) const
{
    return folder + wxT("/") + name;
}

void GraphicsFolder::Write(const wxString& name, const std::string& text) const
{
    wxFileName::Mkdir(wxFileName(Path(name)).GetPath(), 0700, wxPATH_MKDIR_FULL);
    std::ofstream out(Path(name).utf8_string(), std::ios::binary);
    out << text;
}

void GraphicsFolder::WriteImage(const wxString& name, int width, int height,
                                const wxColour& colour) const
{
    wxFileName::Mkdir(wxFileName(Path(name)).GetPath(), 0700, wxPATH_MKDIR_FULL);
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    ASSERT_TRUE(image.SaveFile(Path(name), wxBITMAP_TYPE_PNG));
}

void GraphicsFolder::LoadSkin(const std::string& text)
{
    Write(wxT("Controls.xml"), text);
    // The old document is destroyed before the new one is constructed; reset(new ...) alone would
    // overlap them.
    skin.reset();
    skin.reset(new SkinDocument);
    ASSERT_TRUE(skin->Load());
}

namespace {

wxString CatalogueRoot()
{
    // Lookup prefixes are global and add up, so one root is registered once and each language gets
    // a subfolder.
    static wxString root;
    if (root.empty()) {
        char pattern[] = "/tmp/h10catalogues-XXXXXX";
        root = wxString::FromUTF8(mkdtemp(pattern));
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(root);
    }
    return root;
}

void Put32(std::vector<char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A GNU message catalogue: header, the two string tables, then the strings.
std::vector<char> MakeCatalogue(const std::map<std::string, std::string>& entries)
{
    // The format wants the original strings sorted, which std::map provides; the empty key holding
    // the charset comes first.
    std::map<std::string, std::string> all = entries;
    all[""] = "Content-Type: text/plain; charset=UTF-8\n";
    const uint32_t count = static_cast<uint32_t>(all.size());
    // Seven 32-bit header fields take 28 bytes and each table entry takes 8, a length and an
    // offset. With two entries the second table starts at 44 and the strings at 60.
    const uint32_t originals = 28;
    const uint32_t translations = originals + 8 * count;
    uint32_t data = translations + 8 * count;
    std::vector<char> head;
    Put32(head, 0x950412de);
    Put32(head, 0);
    Put32(head, count);
    Put32(head, originals);
    Put32(head, translations);
    Put32(head, 0);
    Put32(head, data);
    std::vector<char> keyTable, valueTable, strings;
    for (const auto& entry : all) {
        // The length leaves out the closing NUL that is stored as well. With "Hello" as the one
        // added key, the empty key lies at 60, "Hello" at 61 and the first translation at 67.
        Put32(keyTable, static_cast<uint32_t>(entry.first.size()));
        Put32(keyTable, data + static_cast<uint32_t>(strings.size()));
        strings.insert(strings.end(), entry.first.begin(), entry.first.end());
        strings.push_back('\0');
    }
    for (const auto& entry : all) {
        Put32(valueTable, static_cast<uint32_t>(entry.second.size()));
        Put32(valueTable, data + static_cast<uint32_t>(strings.size()));
        strings.insert(strings.end(), entry.second.begin(), entry.second.end());
        strings.push_back('\0');
    }
    head.insert(head.end(), keyTable.begin(), keyTable.end());
    head.insert(head.end(), valueTable.begin(), valueTable.end());
    head.insert(head.end(), strings.begin(), strings.end());
    return head;
}

}  // namespace

void UseCatalogue(const wxString& language, const std::map<std::string, std::string>& entries)
{
    const wxString folder = CatalogueRoot() + wxT("/") + language + wxT("/LC_MESSAGES");
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    const std::vector<char> bytes = MakeCatalogue(entries);
    std::ofstream out((folder + wxT("/h10test.mo")).utf8_string(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before AddCatalog reads the file, so that no bytes are still buffered.
    out.close();
    wxTranslations* translations = new wxTranslations;
    // Set() takes ownership and deletes the former object, so texts from an earlier call do not
    // linger.
    wxTranslations::Set(translations);
    translations->SetLanguage(language);
    ASSERT_TRUE(translations->AddCatalog(wxT("h10test")));
}

void ClearCatalogue()
{
    wxTranslations::Set(nullptr);
}

void RunPendingEvents()
{
    wxTheApp->ProcessPendingEvents();
}
