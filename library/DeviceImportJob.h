// The settings and running counts of one device import (a drive walked and copied, or a camera whose
// acquisition program saves its files into the target folder), copied whole into the worker.
#pragma once
#include <cstdint>
#include <wx/string.h>

class VynNode;

class DeviceImportJob {
public:
    // Bits of mediaKinds.
    static constexpr int32_t KIND_PHOTOS = 1;
    static constexpr int32_t KIND_VIDEOS = 2;
    // Values of albumMode.
    static constexpr int32_t ALBUM_NONE = 0;
    static constexpr int32_t ALBUM_NEW = 1;
    static constexpr int32_t ALBUM_EXISTING = 2;
    // Values of folderMode.
    static constexpr int32_t FOLDER_STANDARD = 0;
    static constexpr int32_t FOLDER_OTHER = 1;
    static constexpr int32_t FOLDER_PER_DATE = 2;

    // Stores the program with every "%%ProgramFiles%%" replaced by the programs folder.
    void SetDriverProgram(const wxString& program);
    wxString GetDriverProgram() const { return driverProgram; }
    void SetAlbum(int32_t mode, const wxString& photoAlbum, const wxString& videoAlbum);

    // The folder a file of the media kind (1 photo, 2 video) goes to; the source path matters only for
    // one folder per date, whose folder is created here when missing. Empty when there is none.
    wxString GetTargetFolder(int32_t mediaKind, const wxString& sourcePath) const;

    int32_t mediaKinds = 0;
    int32_t videosImported = 0;
    int32_t photosImported = 0;
    int32_t albumMode = ALBUM_NONE;
    wxString photoAlbumName;
    wxString videoAlbumName;
    int32_t folderMode = FOLDER_STANDARD;
    wxString otherFolder;
    VynNode* sourceNode = nullptr;  // not owned; drives only
    wxString driverProgram;         // cameras only
    bool removeFromDevice = false;
};
