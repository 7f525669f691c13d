/*
 * Checks the XML helpers on nodes built in memory: finding a child or the sibling before it, and
 * writing and reading whole and real numbers as attributes. The tree fixture gives its searches a
 * fresh root with four children in a known order. The real-number fixture runs its test twice,
 * once in the C locale and once under a decimal-comma locale built for the run, and resets the
 * process-wide locale afterwards.
 */
#include "app/common/XmlUtilities.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <string>
#include <wx/xml/xml.h>

namespace {

class XmlTree : public ::testing::Test
{
protected:
    XmlTree() : root(wxXML_ELEMENT_NODE, wxT("Root"))
    {
        // Document order: first, a text node, second, third (a lower-case twin of first).
        first = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("Item"));
        text = new wxXmlNode(wxXML_TEXT_NODE, wxT("Item"), wxT("text"));
        second = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("Other"));
        third = new wxXmlNode(wxXML_ELEMENT_NODE, wxT("item"));
        // From here root owns the four nodes and deletes them with itself, so they come from the
        // heap and a test must not delete them.
        root.AddChild(first);
        root.AddChild(text);
        root.AddChild(second);
        root.AddChild(third);
    }
    wxXmlNode root;
    wxXmlNode* first;
    wxXmlNode* text;
    wxXmlNode* second;
    wxXmlNode* third;
};

TEST_F(XmlTree, FindChildMatchesElementNamesExactly)
{
    EXPECT_EQ(XmlFindChild(&root, wxT("Item")), first);
    // Skips first, whose name differs only in the capital letter, and goes on to the lower-case
    // twin.
    EXPECT_EQ(XmlFindChild(&root, wxT("item")), third);
    // One letter too short and one too long: a prefix is no match in either direction.
    EXPECT_EQ(XmlFindChild(&root, wxT("Othe")), nullptr);
    EXPECT_EQ(XmlFindChild(&root, wxT("Others")), nullptr);
    EXPECT_EQ(XmlFindChild(nullptr, wxT("Item")), nullptr);
}

TEST_F(XmlTree, FindPreviousChildWalksSiblings)
{
    EXPECT_EQ(XmlFindPreviousChild(&root, first), nullptr);
    EXPECT_EQ(XmlFindPreviousChild(&root, text), first);
    EXPECT_EQ(XmlFindPreviousChild(&root, third), second);
    // Has the same name as first but was never added, so the search has to compare nodes, not
    // names.
    wxXmlNode stranger(wxXML_ELEMENT_NODE, wxT("Item"));
    EXPECT_EQ(XmlFindPreviousChild(&root, &stranger), nullptr);
    EXPECT_EQ(XmlFindPreviousChild(nullptr, second), nullptr);
}

TEST(XmlProperties, IntegersReadLikeStrtol)
{
    // Base 10 throughout: "0x10" stops at the x and gives 0, and "08" is 8, not octal. Leading
    // blanks and a sign are accepted, and values out of range end at LONG_MAX or LONG_MIN.
    const struct
    {
        const wxChar* value;
        long expected;
    } cases[] = {
        {wxT("12px"), 12},  {wxT("px"), 0},       {wxT(""), 0},      {wxT("  -3"), -3},
        {wxT("+7"), 7},     {wxT("0x10"), 0},     {wxT("08"), 8},    {wxT("1.9"), 1},
        {wxT("99999999999999999999999"), LONG_MAX}, {wxT("-99999999999999999999999"), LONG_MIN},
    };
    for (const auto& c : cases) {
        wxXmlNode node(wxXML_ELEMENT_NODE, wxT("N"));
        node.AddAttribute(wxT("V"), c.value);
        EXPECT_EQ(XmlGetIntProperty(&node, wxT("V")), c.expected) << c.value;
    }
    wxXmlNode node(wxXML_ELEMENT_NODE, wxT("N"));
    EXPECT_EQ(XmlGetIntProperty(&node, wxT("Missing")), 0);
    EXPECT_EQ(XmlGetIntProperty(nullptr, wxT("V")), 0);
}

TEST(XmlProperties, RepeatedAddsKeepBothAndTheFirstWins)
{
    wxXmlNode node(wxXML_ELEMENT_NODE, wxT("N"));
    XmlAddIntProperty(&node, wxT("Count"), 5);
    XmlAddIntProperty(&node, wxT("Count"), -6);
    int count = 0;
    for (wxXmlAttribute* a = node.GetAttributes(); a; a = a->GetNext())
        count += a->GetName() == wxT("Count");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(XmlGetIntProperty(&node, wxT("Count")), 5);
    // The later value is linked behind the earlier one, which is why a reader that stops at the
    // first match gets 5.
    EXPECT_EQ(node.GetAttributes()->GetNext()->GetValue(), wxT("-6"));
}

// Real numbers in skin and project files keep a point whatever the interface language.
class XmlRealNumbers : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (!GetParam())
            return;
        // Build a language with a decimal comma for this run; glibc finds it through LOCPATH.
        char pattern[] = "/tmp/xmllocale-XXXXXX";
        // Kept in the member so that TearDown can remove the folder, even when a step below skips
        // the test.
        folder = mkdtemp(pattern);
        const std::string command = "localedef -i de_DE -f UTF-8 " + folder +
                                    "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            GTEST_SKIP() << "cannot build a decimal-comma locale here";
        setenv("LOCPATH", folder.c_str(), 1);
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
            GTEST_SKIP() << "decimal-comma locale not available";
        char buffer[16];
        // snprintf follows LC_NUMERIC. If the locale loaded but still wrote a point, the test body
        // would pass without proving anything.
        std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
        ASSERT_STREQ(buffer, "1,5");  // the language really writes a comma
    }
    void TearDown() override
    {
        // The locale belongs to the whole process, so a comma left behind would change how later
        // tests format numbers.
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
        // The C locale run makes no folder and has nothing to remove.
        if (!folder.empty())
            std::system(("rm -rf " + folder).c_str());
    }
    std::string folder;
};

TEST_P(XmlRealNumbers, WrittenAndReadWithAPoint)
{
    wxXmlNode node(wxXML_ELEMENT_NODE, wxT("N"));
    // Written in fixed notation with six decimals: -0.0000004 rounds to zero but keeps its sign,
    // and 1e20 is written out in full without an exponent.
    XmlAddFloatProperty(&node, wxT("Scale"), 1.5);
    XmlAddFloatProperty(&node, wxT("Tiny"), -0.0000004);
    XmlAddFloatProperty(&node, wxT("Big"), 1e20);
    EXPECT_EQ(node.GetAttribute(wxT("Scale")), wxT("1.500000"));
    EXPECT_EQ(node.GetAttribute(wxT("Tiny")), wxT("-0.000000"));
    EXPECT_EQ(node.GetAttribute(wxT("Big")), wxT("100000000000000000000.000000"));

    const struct
    {
        const wxChar* value;
        double expected;
    } cases[] = {
        {wxT("2.5"), 2.5}, {wxT(" -0.25mm"), -0.25}, {wxT("1e3"), 1000.0},
        {wxT("2,5"), 2.0},  // a comma is not a decimal separator in these files
        {wxT("abc"), 0.0}, {wxT(""), 0.0},
    };
    for (const auto& c : cases) {
        wxXmlNode n(wxXML_ELEMENT_NODE, wxT("N"));
        n.AddAttribute(wxT("V"), c.value);
        EXPECT_DOUBLE_EQ(XmlGetFloatProperty(&n, wxT("V")), c.expected) << c.value;
    }
    EXPECT_DOUBLE_EQ(XmlGetFloatProperty(&node, wxT("Missing")), 0.0);
    EXPECT_DOUBLE_EQ(XmlGetFloatProperty(&node, wxT("Scale")), 1.5);
}

INSTANTIATE_TEST_SUITE_P(Languages, XmlRealNumbers, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DecimalComma" : "CLocale"; });

}  // namespace
