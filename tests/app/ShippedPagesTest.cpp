// The local pages the program ships, in English and in German: the same commands in both, and the
// German ones reached through the German language folder of the program folder.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include "VynTestPaths.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::multiset<std::string> Links(const std::string& page)
{
    std::multiset<std::string> links;
    const std::regex link("href=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it)
        links.insert((*it)[1]);
    return links;
}

const std::string html = VYN_SOURCE_DIR "/resources/html/";

} // namespace

TEST(ShippedPages, GermanPagesGiveTheSameCommandsInGerman)
{
    for (const char* name : {"main_menu.html", "share_menu.html", "workshop_menu.html", "Empty.html", "credits.html"}) {
        const std::string english = ReadFile(html + name);
        const std::string german = ReadFile(html + "de/" + name);
        ASSERT_FALSE(german.empty()) << name;
        EXPECT_NE(german.find("<html lang=\"de\">"), std::string::npos) << name;
        // The style sheet is the shared one, one folder up.
        std::multiset<std::string> englishLinks = Links(english);
        std::multiset<std::string> germanLinks = Links(german);
        EXPECT_EQ(englishLinks.erase("menu.css"), 1u) << name;
        EXPECT_EQ(germanLinks.erase("../menu.css"), 1u) << name;
        EXPECT_EQ(englishLinks, germanLinks) << name;
        if (std::string(name) != "Empty.html") {
            EXPECT_NE(german, english) << name;
        }
    }
    EXPECT_NE(ReadFile(html + "de/main_menu.html").find("Willkommen"), std::string::npos);
}

TEST(ShippedPages, ProgramFolderHasTheGermanLanguageFolder)
{
    EXPECT_TRUE(IsFolder(VYN_PROGRAM_DIR "/de"));
    EXPECT_TRUE(IsFolder(VYN_PROGRAM_DIR "/html/de"));
}
