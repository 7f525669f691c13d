#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "app/common/LanguageChoice.h"

TEST(LanguageChoice, OfferedLanguagesStopAtTheFirstMissingOrEmptyName)
{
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
