// The web-service sources: their type flags and tree icons, the signed-out start and the answers every
// web source gives. Signing in, listing and uploading follow with the sharing windows.
#pragma once
#include "library/VynNode.h"

class NodeInternet : public VynNode {
public:
    NodeInternet();

    bool NeedsLogin() override { return true; }
    bool IsLocal() override { return false; }
    virtual wxString GetUploadTerms() { return wxString(); }
};

class NodeFacebook : public NodeInternet {
public:
    NodeFacebook();
    bool HasPhotoAlbums() override { return true; }
};

class NodePhotoBucket : public NodeInternet {
public:
    NodePhotoBucket();
    bool HasPhotoAlbums() override { return true; }
    bool HasVideoAlbums() override { return true; }
};

class NodeFlickr : public NodeInternet {
public:
    NodeFlickr();
    bool HasPhotoAlbums() override { return true; }
    bool CanCreateAlbums() override { return false; }
};

class NodePicasa : public NodeInternet {
public:
    NodePicasa();
    bool HasPhotoAlbums() override { return true; }
};

class NodeYouTube : public NodeInternet {
public:
    NodeYouTube();
    bool AcceptsPhotos() override { return false; }
};

class NodeMySpace : public NodeInternet {
public:
    NodeMySpace();
    bool HasPhotoAlbums() override { return true; }
};

class NodeShutterFly : public NodeInternet {
public:
    NodeShutterFly();
    bool HasPhotoAlbums() override { return true; }
    // Starts (false) or continues (true) the source's print order.
    void OrderPrints(bool continueOrder);
};

class NodeKodakGallery : public NodeInternet {
public:
    NodeKodakGallery();
    bool HasPhotoAlbums() override { return true; }
};

class NodeTinyPic : public NodeInternet {
public:
    NodeTinyPic();
    bool HasPhotoAlbums() override { return true; }
};
