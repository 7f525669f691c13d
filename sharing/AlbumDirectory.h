// The albums an online source knows, as the upload window and the transfer worker see them at once:
// one lock around the list and the name cursor the upload window walks with GetPhotoAlbumNames.
//
// Album is any copyable struct; Name is its member that holds the album's name as the user sees it
// (the album's id, if any, is the source's business). Lookups by name give the first album of that
// name, as services allow two albums with one name.
//
//     struct ServiceAlbum { wxString name; wxString id; };
//     AlbumDirectory<ServiceAlbum, &ServiceAlbum::name> albums;
//
//     bool LoadPhotoAlbums() override
//     {
//         if (albums.Rewind())  // listed before: the window only walks the names again
//             return true;
//         std::vector<ServiceAlbum> read = ...;  // the service's reply, read without the lock held
//         albums.Replace(std::move(read));
//         return true;
//     }
//     bool GetPhotoAlbumNames(wxString& name) override { return albums.NextName(name); }
//
//     ServiceAlbum album;
//     if (albums.Find(item->GetTargetAlbum(), album)) ... album.id ...
//
// Every member takes the lock for itself only, so a caller never holds it across a network call.
#pragma once
#include <mutex>
#include <utility>
#include <vector>

#include <wx/string.h>

template <class Album, wxString Album::*Name>
class AlbumDirectory {
public:
    // Starts the name walk again; true when albums are held (a listing need not be repeated).
    bool Rewind()
    {
        std::lock_guard<std::mutex> guard(lock);
        position = 0;
        return !albums.empty();
    }

    // The next album's name of the walk; false past the last one.
    bool NextName(wxString& name)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (position >= albums.size())
            return false;
        name = albums[position++].*Name;
        return true;
    }

    bool Empty() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return albums.empty();
    }

    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        albums.clear();
    }

    void Replace(std::vector<Album> listed)
    {
        std::lock_guard<std::mutex> guard(lock);
        albums = std::move(listed);
    }

    void Add(const Album& album)
    {
        std::lock_guard<std::mutex> guard(lock);
        albums.push_back(album);
    }

    // A copy to walk without the lock held (the albums may change meanwhile).
    std::vector<Album> Copy() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return albums;
    }

    bool Contains(const wxString& name) const
    {
        Album ignored;
        return Find(name, ignored);
    }

    // The first album of that name, copied into found.
    bool Find(const wxString& name, Album& found) const
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const Album& album : albums)
            if (album.*Name == name) {
                found = album;
                return true;
            }
        return false;
    }

    // Changes the first album of that name in place, under the lock; false when there is none.
    template <class Change>
    bool Update(const wxString& name, Change change)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (Album& album : albums)
            if (album.*Name == name) {
                change(album);
                return true;
            }
        return false;
    }

    // Removes the first album of that name; false when there is none.
    bool Remove(const wxString& name)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto album = albums.begin(); album != albums.end(); ++album)
            if ((*album).*Name == name) {
                albums.erase(album);
                return true;
            }
        return false;
    }

private:
    mutable std::mutex lock;
    std::vector<Album> albums;
    size_t position = 0;
};
