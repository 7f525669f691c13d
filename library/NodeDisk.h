// Local sources: a removable or camera drive (NodeDisk) and a CD or DVD (NodeDataCD, read-only), whose
// content is found by walking the drive.
#pragma once
#include <atomic>
#include "library/VynNode.h"

class ScanDiskThread;

// File access that works on paths directly, with one scan thread at most per node.
class NodeDisk : public VynNode {
public:
    NodeDisk();
    ~NodeDisk() override;

    ContentItemList* LoadPhotos(wxEvtHandler* window) override;
    ContentItemList* LoadVideos(wxEvtHandler* window) override;
    bool TransferItem(ContentItem* item) override;
    // The handle is owned by the caller and must go back to CloseFile, even after the source was
    // retired.
    NodeFileHandle OpenFile(const wxString& path) override;
    void CloseFile(NodeFileHandle file) override;
    long ReadFile(NodeFileHandle file, void* buffer, long size) override;
    int64_t FileSize(const wxString& path) override;
    bool LoadImage(MarkedJpegImage& holder, const wxString& path, const wxString& mimeType) override;
    bool SaveImage(MarkedJpegImage& holder, const wxString& path) override;
    bool DeletePhoto(const wxString& path) override;
    bool DeleteVideo(const wxString& path) override;
    bool LoadThumbnail(wxImage& image, const wxString& path, const wxSize& size, ContentItem* item) override;
    bool PhotoFolder(wxString& folder) override;
    bool VideoFolder(wxString& folder) override;
    bool ReadPhotoInfo(CIPhoto* photo) override;
    bool WritePhotoInfo(CIPhoto* photo) override;

    // False only without a root folder.
    bool StartScan(wxEvtHandler* window);
    // Picks a path in the media folder without leaving a file there; the name may still be taken
    // by the time of the copy.
    wxString MakeTargetPath(ContentItem* item);
    // False for a null item or one without a target album.
    bool AddItemToTargetAlbum(ContentItem* item);
    bool IsScanning() const;
    void Retire() override;

protected:
    friend class ScanDiskThread;
    // Clears scanThread if it still names the given thread.
    void ScanEnded(ScanDiskThread* thread);
    void StopScan();

    // Null while no scan runs. It is set before the thread starts and cleared by ScanEnded,
    // possibly on another thread.
    std::atomic<ScanDiskThread*> scanThread{nullptr};
};

// Inherits all reading from NodeDisk and changes only the flags, the icon and the two answers
// below.
class NodeDataCD : public NodeDisk {
public:
    NodeDataCD();
    bool CanCreateAlbums() override { return false; }
    bool IsReadOnly() override { return true; }
};
