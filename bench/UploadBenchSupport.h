// What the upload benchmarks share: a private folder with its own settings file and the loopback
// peers' CA trusted, all gone with the object (the input file: bench/NoiseFile.h).
#pragma once
#include <stdlib.h>
#include <wx/config.h>
#include <wx/fileconf.h>

#include <string>

#include "app/common/NetworkUtils.h"
#include "tests/peers/LoopbackHttpsServer.h"

struct UploadBenchFolder {
    explicit UploadBenchFolder(const std::string& name)
    {
        std::string pattern = "/tmp/vyn-" + name + "-XXXXXX";
        path = mkdtemp(&pattern[0]);
        wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, wxString(path + "/Config.txt"), wxEmptyString,
            wxCONFIG_USE_LOCAL_FILE));
        NetworkSettings settings;
        settings.caBundle = wxString::FromUTF8(LoopbackHttpsServer::CaFile());
        SetNetworkSettings(settings);
    }
    ~UploadBenchFolder()
    {
        delete wxConfigBase::Set(nullptr);
        if (system(("rm -rf '" + path + "'").c_str()) != 0)
            path.clear();
    }
    UploadBenchFolder(const UploadBenchFolder&) = delete;
    UploadBenchFolder& operator=(const UploadBenchFolder&) = delete;

    std::string path;
};
