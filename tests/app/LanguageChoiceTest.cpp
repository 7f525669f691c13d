/*
 * Checks which languages are offered from the configuration and which of them is taken as the
 * current one.
 */
#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "app/common/LanguageChoice.h"

TEST(LanguageChoice, OfferedLanguagesStopAtTheFirstMissingOrEmptyName)
{
    // Numbers are read upwards from 0 and stop at the first gap: with 0, 1 and 3 present, fr_FR at
    // 3 is not reached. de_DE has no description, yet both lists must have the same length.
    const struct { const char* config; std::vector<const char*> names; } cases[] = {
        {"[Languages/0]\nCanonical=en_US\nDescription=English\n[Languages/1]\nCanonical=de_DE\n"
         "[Languages/3]\nCanonical=fr_FR\n",
         {"en_US", "de_DE"}},
        {"[Languages/0]\nCanonical=\n[Languages/1]\nCanonical=de_DE\n", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        wxStringInputStream stream(wxString::FromUTF8(c.config));
        wxFileConfig config(stream);
        wxArrayString names, descriptions;
        ReadOfferedLanguages(&config, names, descriptions);
        ASSERT_EQ(names.size(), c.names.size()) << c.config;
        ASSERT_EQ(descriptions.size(), c.names.size());
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(names[i], wxString(c.names[i]));
    }
}

TEST(LanguageChoice, TheCurrentLanguageIsTheOneMarked)
{
    wxArrayString names;
    for (const char* name : {"en_US", "de_DE", "fr_CA", "fr_FR"})
        names.Add(name);
    // A full match wins, with letter case ignored: fr_FR gives 3 although fr_CA at 2 shares its
    // language. Otherwise the first entry with the same language counts, so fr_BE gives 2, and
    // failing that index 0, even for an empty list.
    const struct { const char* current; int index; } cases[] = {
        {"de_DE", 1}, {"DE_de", 1}, {"en_US", 0}, {"fr_FR", 3}, {"fr_BE", 2}, {"de", 1}, {"pt_BR", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurrentLanguageIndex(names, c.current), c.index) << c.current;
    EXPECT_EQ(CurrentLanguageIndex(wxArrayString(), wxT("de_DE")), 0);
}
