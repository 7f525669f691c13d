/*
 * Checks that XML loads when it is well formed and within bounds, and is refused with a reason
 * when it is too large, nested too deeply or malformed. One table compares the depth counted by
 * XmlElementDepth with what TreeDepth finds in the loaded tree; another checks the reason
 * LoadXmlTextBounded gives for each refusal. The last test goes through LoadXmlFileBounded, where
 * a missing file and a size limit join the reasons.
 */
#include <gtest/gtest.h>
#include <string>
#include <wx/xml/xml.h>

#include "AppTestSupport.h"
#include "app/common/BoundedXmlLoad.h"

namespace {

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Nested(2) is "<a><a></a></a>", so the argument equals the element depth.
std::string Nested(int levels)
{
    return Repeat("<a>", levels) + Repeat("</a>", levels);
}

// Depth of the toolkit's tree, walked without recursion.
int TreeDepth(const wxXmlNode* root)
{
    int deepest = 0;
    // The root counts as 1. Only element children are pushed, so text, comments and CDATA add no
    // depth.
    std::vector<std::pair<const wxXmlNode*, int>> pending{{root, 1}};
    while (!pending.empty()) {
        // The pair is copied, so it stays usable after pop_back.
        auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
            if (child->GetType() == wxXML_ELEMENT_NODE)
                pending.emplace_back(child, depth + 1);
    }
    return deepest;
}

} // namespace

// Declarations, comments, quotes and entities are the parser's own business: what is counted is what the
// toolkit builds, and a well formed file loads with exactly that depth.
TEST(BoundedXmlLoad, CountsTheDepthTheToolkitBuilds)
{
    // Several rows hold tags or brackets that a plain text scan would miscount. In the DOCTYPE row
    // "<!--" is only part of a quoted system id, so all 7 levels after it count. In the last row
    // the lone byte 0xB1 is not valid UTF-8, so the declared encoding must be honoured; r plus 4
    // levels gives 5.
    const struct { const char* name; std::string text; int depth; } cases[] = {
        {"flat", "<r/>", 1},
        {"nested", Nested(5), 5},
        {"comment holds tags", "<r><!-- <a><a><a> --></r>", 1},
        {"quoted '>' in an attribute", "<r t=\"a>b\"><b/></r>", 2},
        {"DOCTYPE with a comment opener in its system id", "<!DOCTYPE r SYSTEM \"x><!--\">" + Nested(7), 7},
        {"internal subset", "<!DOCTYPE r [<!ENTITY e \"<a><a><a></a></a></a>\">]><r>&e;</r>", 1},
        {"CDATA", "<r><![CDATA[<a><a>]]></r>", 1},
        {"declared single-byte encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><r>\xb1" + Nested(4) + "</r>", 5},
    };
    for (const auto& c : cases) {
        wxString error;
        EXPECT_EQ(XmlElementDepth(c.text.data(), c.text.size(), kMaxXmlDepth, &error), c.depth) << c.name;
        EXPECT_TRUE(error.empty()) << c.name << ": " << error;
        wxXmlDocument document;
        wxString problem;
        // Must stop here on failure, since the next check dereferences the root.
        ASSERT_TRUE(LoadXmlTextBounded(document, c.text.data(), c.text.size(), &problem)) << c.name << ": " << problem;
        EXPECT_EQ(TreeDepth(document.GetRoot()), c.depth) << c.name;
    }
}

// The toolkit would overflow the stack on each of these (building or freeing its tree, also after a failed
// parse); they are refused before it sees them, and the reason says which line is wrong.
TEST(BoundedXmlLoad, DeepDamagedAndHiddenFilesAreRefusedWithAReason)
{
    const std::string hidden = "<!DOCTYPE Skin SYSTEM \"x><!--\"><Skin>";
    // An empty problem marks a row that must load. The 300000 open tags are never closed, so those
    // rows are malformed as well, yet depth is the reason expected.
    const struct { const char* name; std::string text; const char* problem; } cases[] = {
        {"at the bound", Nested(kMaxXmlDepth), ""},
        {"one past the bound", Nested(kMaxXmlDepth + 1), "is nested too deeply"},
        {"deep and truncated", Repeat("<a>", 300000), "is nested too deeply"},
        {"deep behind a DOCTYPE comment opener", hidden + Repeat("<a>", 300000), "is nested too deeply"},
        {"deep in a single-byte encoding", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + Repeat("<a>", 300000),
         "is nested too deeply"},
        {"truncated", "<?xml version=\"1.0\"?>\n<Skin>\n  <Dialogs>\n    <Back Red=", "is not well formed: "},
        {"empty", "", "is not well formed: "},
        {"not XML", "Width=120\n", "is not well formed: "},
        // No table of single bytes describes these: refused, without reading past the byte being mapped.
        {"an unknown name for UTF-16", "<?xml version=\"1.0\" encoding=\"utf16\"?><r>\xf2\xf2</r>", "is not well formed: "},
        {"UTF-32", "<?xml version=\"1.0\" encoding=\"UTF-32\"?><r/>", "is not well formed: "},
        {"no such encoding", "<?xml version=\"1.0\" encoding=\"x-none\"?><r/>", "is not well formed: "},
    };
    for (const auto& c : cases) {
        wxXmlDocument document;
        wxString problem;
        const bool loaded = LoadXmlTextBounded(document, c.text.data(), c.text.size(), &problem);
        EXPECT_EQ(loaded, *c.problem == '\0') << c.name;
        // An empty prefix matches anything, so the row at the bound relies on the other two
        // checks.
        EXPECT_TRUE(problem.StartsWith(c.problem)) << c.name << ": " << problem;
        EXPECT_EQ(document.GetRoot() != nullptr, loaded) << c.name;
    }
    wxXmlDocument document;
    wxString problem;
    const std::string truncated = "<?xml version=\"1.0\"?>\n<Skin>\n  <Dialogs>\n    <Back Red=";
    LoadXmlTextBounded(document, truncated.data(), truncated.size(), &problem);
    EXPECT_TRUE(problem.EndsWith(" at line 4")) << problem;
}

// Single-byte encodings expat does not know read through the toolkit's converter, byte by byte: the
// characters are those of the encodings' own tables.
TEST(BoundedXmlLoad, SingleByteEncodingsReadTheirOwnCharacters)
{
    // Each high byte would be a different character in Latin-1: 0xB1 is U+0105 here but U+00B1
    // there.
    const struct { const char* encoding; const char* bytes; const wchar_t* text; } cases[] = {
        {"ISO-8859-2", "\xb1\xa3z", L"\u0105\u0141z"},
        {"windows-1252", "\x80\x9c", L"\u20ac\u0153"},
        {"KOI8-R", "\xc1\xe2", L"\u0430\u0411"},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?><r>" + c.bytes + "</r>";
        wxXmlDocument document;
        wxString problem;
        ASSERT_TRUE(LoadXmlTextBounded(document, text.data(), text.size(), &problem)) << c.encoding << ": " << problem;
        EXPECT_EQ(document.GetRoot()->GetNodeContent(), wxString(c.text)) << c.encoding;
    }
}

TEST(BoundedXmlLoad, FilesAreSizedBeforeTheyAreRead)
{
    ScratchDir dir;
    const std::string path = dir.File("Scrapbook.xml");
    wxXmlDocument document;
    wxString problem;
    // Nothing has been written yet.
    EXPECT_FALSE(LoadXmlFileBounded(document, dir.WxFile("Scrapbook.xml"), &problem));
    EXPECT_EQ(problem, "is missing");

    // About 2.4 million bytes; the expected reason shows that this passes the default size limit
    // and fails on depth.
    WriteFile(path, "<ScrapBook>" + Repeat("<Page>", 400000));
    EXPECT_FALSE(LoadXmlFileBounded(document, wxString::FromUTF8(path), &problem));
    EXPECT_EQ(problem, "is nested too deeply");

    WriteFile(path, "<ScrapBook><Page1/></ScrapBook>");
    // The document has 31 bytes, above this limit of 10, and loads below with the defaults.
    XmlLoadLimits small;
    small.maxBytes = 10;
    EXPECT_FALSE(LoadXmlFileBounded(document, wxString::FromUTF8(path), &problem, small));
    EXPECT_EQ(problem, "is too large");
    ASSERT_TRUE(LoadXmlFileBounded(document, wxString::FromUTF8(path), &problem));
    EXPECT_EQ(document.GetRoot()->GetName(), "ScrapBook");
}
