// Scrapbook.xml: written so that a failed or unreadable save loses nothing, read back exactly, and the
// photos no page names removed only after a good save.
#include <gtest/gtest.h>

#include <memory>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/xml/xml.h>

#include "projects/ScrapBookFile.h"
#include "tests/projects/ScrapBookTestSupport.h"

namespace {

// Reads the whole file in binary, so line ends and encoding are compared as they lie on disk. A
// file that cannot be opened gives an empty string, the same as an empty file.
std::string Bytes(const wxString& path)
{
    wxFFile file(path, wxT("rb"));
    wxString text;
    std::string bytes;
    if (file.IsOpened()) {
        bytes.resize(file.Length());
        file.Read(bytes.data(), bytes.size());
    }
    return bytes;
}

// Replaces what the file held. The bytes are complete on disk when the function returns, as the
// file is closed by its destructor.
void WriteBytes(const wxString& path, const std::string& bytes)
{
    wxFFile file(path, wxT("wb"));
    file.Write(bytes.data(), bytes.size());
}

// Takes ownership of the parsed tree, so a test that stops at an ASSERT still frees it.
std::unique_ptr<wxXmlNode> Root(const char* xml)
{
    return std::unique_ptr<wxXmlNode>(ParseElement(wxString::FromUTF8(xml)));
}

// The names are chosen for the clean-up tests: "b.JPG" differs from the file B.jpg in letter case
// alone, and clip.png is named by a clip art, not by a photo. The text holds two-byte and
// three-byte UTF-8 characters.
const char* const PROJECT
    = "<ScrapBook><Page1><PaperSize Width=\"1200\" Height=\"1600\"/><PageColor Red=\"255\" Green=\"255\" Blue=\"255\"/>"
      "<Image Name=\"a.jpg\" PosX=\"1\" PosY=\"2\" Width=\"3\" Height=\"4\"/><Clipart Category=\"C\" "
      "Name=\"clip.png\"/></Page1>"
      "<Page2><Image Name=\"b.JPG\"/><Text PosX=\"0\" PosY=\"0\" Align=\"0\"><String>\xc3\xa9t\xc3\xa9 "
      "\xe2\x82\xac</String></Text></Page2></ScrapBook>";

// Lists files, hidden files and folders of one level. The order in which wxDir returns them is not
// fixed, hence the sort; it is by character code, so ".hidden" comes before "B.jpg" and that
// before "a.jpg".
wxArrayString Entries(const wxString& folder)
{
    wxArrayString names;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
        names.Add(name);
    names.Sort();
    return names;
}

// Fills Images with five entries as Entries counts them: .hidden, B.jpg, a.jpg, clip.png and the
// folder sub. The file sub/x.jpg lies one level deeper and is not counted, but it makes sub a
// folder that is not empty.
wxString ImagesWithStrays(const wxString& project)
{
    const wxString images = project + wxT("/Images");
    wxFileName::Mkdir(images + wxT("/sub"), 0700, wxPATH_MKDIR_FULL);
    for (const wxChar* name : {wxT("a.jpg"), wxT("B.jpg"), wxT("clip.png"), wxT(".hidden"), wxT("sub/x.jpg")})
        WriteBytes(images + wxT("/") + name, "x");
    return images;
}

TEST(ScrapBookFile, AProjectWrittenAndReadBackIsWrittenAgainByteForByte)
{
    const wxString folder = ScrapTestFolder(wxT("project"));
    std::unique_ptr<wxXmlNode> root = Root(PROJECT);
    ASSERT_TRUE(WriteScrapBookFile(folder, root.get()));
    const std::string first = Bytes(ScrapBookFilePath(folder));
    // Found at 0 means that the file starts with exactly this: the declaration, then one space of
    // indent for each level.
    EXPECT_EQ(0u,
        first.find("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ScrapBook>\n <Page1>\n  <PaperSize Width=\"1200\" "
                   "Height=\"1600\"/>"));
    // The characters stand in the file as UTF-8 bytes, not as numeric references.
    EXPECT_NE(std::string::npos, first.find("\xc3\xa9t\xc3\xa9 \xe2\x82\xac"));
    ScrapBookFileState state;
    std::unique_ptr<wxXmlNode> back(ReadScrapBookFile(folder, &state));
    ASSERT_TRUE(back);
    EXPECT_EQ(ScrapBookFileState::Read, state);
    ASSERT_TRUE(WriteScrapBookFile(folder, back.get()));
    EXPECT_EQ(first, Bytes(ScrapBookFilePath(folder)));
}

TEST(ScrapBookFile, MissingAndDamagedFilesAreToldApart)
{
    const struct {
        const char* what;
        const char* bytes;  // null: no file
        ScrapBookFileState state;
    } cases[] = {
        {"no file", nullptr, ScrapBookFileState::Missing},
        {"empty", "", ScrapBookFileState::Unreadable},
        {"cut short", "<?xml version=\"1.0\"?>\n<ScrapBook><Page1><PaperSize", ScrapBookFileState::Unreadable},
        {"not XML", "\x89PNG\r\n", ScrapBookFileState::Unreadable},
        {"invalid UTF-8", "<ScrapBook><Page1 a=\"\xff\xfe\"/></ScrapBook>", ScrapBookFileState::Unreadable},
        {"good", "<ScrapBook/>", ScrapBookFileState::Read},
    };
    for (const auto& c : cases) {
        const wxString folder = ScrapTestFolder(wxT("damaged"));
        // A null leaves the folder without the file, while "" writes a file of no bytes: the first
        // is Missing, the second Unreadable.
        if (c.bytes)
            WriteBytes(ScrapBookFilePath(folder), c.bytes);
        // Starts as the good answer, so a reader that forgets to set the state fails the bad
        // cases.
        ScrapBookFileState state = ScrapBookFileState::Read;
        std::unique_ptr<wxXmlNode> root(ReadScrapBookFile(folder, &state));
        EXPECT_EQ(c.state, state) << c.what;
        EXPECT_EQ(c.state == ScrapBookFileState::Read, root != nullptr) << c.what;
    }

    // Deep enough to overflow the stack where the toolkit builds or frees the tree, also when cut short.
    std::string deep = "<ScrapBook>";
    // Seven bytes a level, about 2.1 MB in all. No element is closed; the second variant also ends
    // inside a tag.
    for (int level = 0; level < 300000; ++level)
        deep += "<Page1>";
    for (const std::string& bytes : {deep, deep + "<PaperSize"}) {
        const wxString folder = ScrapTestFolder(wxT("deep"));
        WriteBytes(ScrapBookFilePath(folder), bytes);
        ScrapBookFileState state = ScrapBookFileState::Read;
        std::unique_ptr<wxXmlNode> root(ReadScrapBookFile(folder, &state));
        EXPECT_EQ(ScrapBookFileState::Unreadable, state);
        EXPECT_EQ(root, nullptr);
    }
}

TEST(ScrapBookFile, ASaveRemovesOnlyThePhotosNoPageNames)
{
    const wxString folder = ScrapTestFolder(wxT("clean"));
    const wxString images = ImagesWithStrays(folder);
    std::unique_ptr<wxXmlNode> root = Root(PROJECT);
    const wxXmlNode* held = root.get();
    // The root is passed by reference, because a good save replaces it with the tree read back
    // from the file. Pointers into the old tree must not be used afterwards.
    ASSERT_TRUE(SaveScrapBookProject(folder, images, root));
    EXPECT_NE(held, root.get());  // the file's root is now the held one
    // "b.JPG" keeps "B.jpg" (letter case aside); a clip-art name keeps nothing.
    const wxArrayString kept = Entries(images);
    // Gone are .hidden, clip.png and the folder sub with its file.
    ASSERT_EQ(2u, kept.size());
    EXPECT_EQ(wxT("B.jpg"), kept[0]);
    EXPECT_EQ(wxT("a.jpg"), kept[1]);
}

TEST(ScrapBookFile, ASaveThatWouldNotReadBackChangesNothing)
{
    const wxString folder = ScrapTestFolder(wxT("unreadable"));
    const wxString images = ImagesWithStrays(folder);
    std::unique_ptr<wxXmlNode> root = Root(PROJECT);
    // A good file has to be there first, so that the comparison below shows it was left as it was.
    ASSERT_TRUE(WriteScrapBookFile(folder, root.get()));
    const std::string before = Bytes(ScrapBookFilePath(folder));
    // A text holding a control character cannot be carried by XML 1.0.
    wxXmlNode* page = root->GetChildren();
    auto* text = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("Text"));
    auto* string = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("String"));
    // AddChild hands each new node to its parent, so the root frees them all.
    string->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), wxString::FromUTF8("bell\x07")));
    text->AddChild(string);
    page->AddChild(text);
    const wxXmlNode* held = root.get();
    EXPECT_FALSE(SaveScrapBookProject(folder, images, root));
    // After a failed save the caller still holds its own tree, with the edits in it.
    EXPECT_EQ(held, root.get());
    EXPECT_EQ(before, Bytes(ScrapBookFilePath(folder)));
    EXPECT_EQ(5u, Entries(images).size() + 0);  // .hidden, B.jpg, a.jpg, clip.png, sub
}

TEST(ScrapBookFile, ACleanUpWithoutRootOrFolderDeletesNothing)
{
    const wxString folder = ScrapTestFolder(wxT("noroot"));
    const wxString images = ImagesWithStrays(folder);
    // Without a root no photo is named, and taking that for an empty project would delete them
    // all.
    RemoveUnreferencedImages(nullptr, images);
    EXPECT_EQ(5u, Entries(images).size());
    std::unique_ptr<wxXmlNode> root = Root(PROJECT);
    const wxString cwd = wxGetCwd();
    // An empty folder name could end up meaning the working directory. Making Images that
    // directory lets such a mistake show as lost files.
    wxSetWorkingDirectory(images);
    RemoveUnreferencedImages(root.get(), wxString());
    // Put back before the check, so that later tests run where they started.
    wxSetWorkingDirectory(cwd);
    EXPECT_EQ(5u, Entries(images).size());
    std::unique_ptr<wxXmlNode> none;
    EXPECT_FALSE(SaveScrapBookProject(folder, images, none));
    EXPECT_EQ(5u, Entries(images).size());
}

TEST(ScrapBookFile, ExportedPagesAreNamedAfterProjectAndPage)
{
    EXPECT_EQ(wxT("/p/Scrapbook Pages/Holiday_Page2.jpg"),
        ScrapBookExportPath(wxT("/p/Scrapbook Pages"), wxT("Holiday"), wxT("Page2")));
}

}  // namespace
