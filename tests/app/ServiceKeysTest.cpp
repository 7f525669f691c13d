/*
 * Reads service keys through GetApiKey from a throw-away configuration file. GetApiKey is not
 * handed a configuration, so the fixture installs its own as the global wxConfigBase and later
 * restores the previous one. The last test goes without the fixture to have no configuration at
 * all.
 */
#include "app/common/ServiceKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/log.h>

namespace {

class ServiceKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X letters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/apikeys-XXXXXX";
        folder = mkdtemp(pattern);
        config = new wxFileConfig(wxT("test"), wxEmptyString,
                                  wxString::FromUTF8(folder + "/Config.txt"), wxEmptyString,
                                  wxCONFIG_USE_LOCAL_FILE);
        // Makes a read that falls back to its default store that default, which
        // MissingKeyIsEmptyAndRecorded relies on.
        config->SetRecordDefaults(true);
        previous = wxConfigBase::Set(config);
    }
    void TearDown() override
    {
        // The order matters: first the global pointer leaves config, then the delete writes
        // pending changes to the file, and only then may the folder go.
        wxConfigBase::Set(previous);
        delete config;
        std::system(("rm -rf " + folder).c_str());
    }
    std::string folder;
    wxFileConfig* config = nullptr;
    wxConfigBase* previous = nullptr;
};

TEST_F(ServiceKeys, ValuesComeBackAsUtf8AndTheCurrentGroupStays)
{
    config->Write(wxT("/APIKeys/FBApiKey"), wxString::FromUTF8("cl\xC3\xA9-\xE2\x82\xAC"));
    config->Write(wxT("/APIKeys/FlickrApiKey"), wxT("abc123"));
    // A lookup that moves to /APIKeys must return to this group afterwards.
    config->SetPath(wxT("/Somewhere/Else"));

    EXPECT_EQ(GetApiKey(wxT("FBApiKey")), "cl\xC3\xA9-\xE2\x82\xAC");
    EXPECT_EQ(GetApiKey(wxT("FlickrApiKey")), "abc123");
    EXPECT_EQ(config->GetPath(), wxT("/Somewhere/Else"));
}

TEST_F(ServiceKeys, MissingKeyIsEmptyAndRecorded)
{
    EXPECT_EQ(GetApiKey(wxT("SFSecret")), "");
    EXPECT_TRUE(config->HasEntry(wxT("/APIKeys/SFSecret")));
}

TEST_F(ServiceKeys, ValuesBeyondTheLimitAreRefusedNotCut)
{
    // A value of exactly the limit still comes back whole.
    const std::string limit(kApiKeyMaxBytes, 'k');
    config->Write(wxT("/APIKeys/AtLimit"), wxString::FromUTF8(limit));
    EXPECT_EQ(GetApiKey(wxT("AtLimit")), limit);

    // 1024 two-byte characters: 2048 bytes once converted.
    wxString tooLong;
    for (int i = 0; i < 1024; ++i)
        tooLong += wxString::FromUTF8("\xC3\xA9");
    config->Write(wxT("/APIKeys/TooLong"), tooLong);
    wxLogNull quiet;
    EXPECT_EQ(GetApiKey(wxT("TooLong")), "");
}

TEST(ServiceKeysWithoutConfiguration, GiveEmptyText)
{
    wxConfigBase* previous = wxConfigBase::Set(nullptr);
    EXPECT_EQ(GetApiKey(wxT("FBApiKey")), "");
    wxConfigBase::Set(previous);
}

}  // namespace
