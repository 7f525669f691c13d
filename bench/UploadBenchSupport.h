// What the upload benchmarks share: a private folder with its own settings file and the loopback
// peers' CA trusted (all gone with the object), and a large file of fixed, hard-to-compress bytes.
#pragma once
#include <stdlib.h>
#include <wx/config.h>
#include <wx/fileconf.h>

#include <fstream>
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

inline void WriteFixedBytes(const std::string& path, size_t bytes)
{
    std::ofstream out(path, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (size_t k = 0; k < block.size(); ++k)
        block[k] = static_cast<char>((k * 2654435761u) >> 13);
    for (size_t written = 0; written < bytes; written += block.size())
        out << block;
}
