#include <gtest/gtest.h>

#include "app/common/TextUtils.h"

TEST(TextUtils, EmailAddressNeedsAtSignFullStopAndSixCharacters)
{
    const struct { const char* text; bool valid; } cases[] = {
        {"a@b.c", false}, {"ab@c.d", true}, {"ab.c@d", true}, {"abcdef", false}, {"abc@def", false},
        {"abc.def", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.text), c.valid) << c.text;
}

TEST(TextUtils, NarrowStringsAreUtf8AndVersionIsFixed)
{
    const wxString wide = wxString::FromUTF8("Stra\xc3\x9f" "e \xe2\x82\xac");
    EXPECT_EQ(ToNarrowString(wide), "Stra\xc3\x9f" "e \xe2\x82\xac");
    EXPECT_EQ(FromNarrowString(ToNarrowString(wide)), wide);
    EXPECT_EQ(GetProgramVersion(), wxString("1.6.79"));
}
