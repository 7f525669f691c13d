// Shared by the photo view tests: the shipped skin, a frame holding a photo page, photos written as
// JPEG files into a temporary folder and listed under a local source, and synthetic mouse and keys.
#pragma once

#include <functional>
#include <memory>
#include <vector>
#include <wx/event.h>
#include <wx/string.h>

#include "tests/support/PumpUntil.h"

class ContentItemList;
class CIPhoto;
class NodeDisk;
class NodeRegistry;
class PhotoEnvelope;
class wxFrame;
class wxWindow;

struct TestPhoto
{
    int width;
    int height;
    // "YYYY-MM-DD HH:MM:SS" taken, empty for none.
    const char* taken;
};

// A local source whose list owns photos written as JPEG files.
class PhotoSource
{
public:
    PhotoSource();
    ~PhotoSource();
    CIPhoto* Add(const TestPhoto& photo);
    void AddMany(const std::vector<TestPhoto>& photos);

    NodeDisk* node;
    ContentItemList* list;
    wxString folder;
};

// A card in a reader, with photos on it, and its source as the program makes one when the card arrives.
class CardSource
{
public:
    CardSource(NodeRegistry& registry, int photos);
    ~CardSource();
    wxString Photo(int i) const;
    // As the program does when the card leaves its reader: the source goes, the windows over nothing
    // but its photos close.
    void Pull();

    NodeRegistry& registry;
    wxString root;
    NodeDisk* node = nullptr;
    ContentItemList* list = nullptr;
};

// What a window may show at once: two photos of a card and, between them, one of the computer (120 x 90),
// the first card photo current.
struct CardBesideComputer
{
    CardBesideComputer();
    ~CardBesideComputer();

    PhotoSource computer;
    std::unique_ptr<NodeRegistry> registry;
    std::unique_ptr<CardSource> card;
    std::unique_ptr<ContentItemList> shown;
};

class PageFixture
{
public:
    explicit PageFixture(const wxSize& size = wxSize(1000, 760));
    ~PageFixture();

    wxFrame* frame;
    PhotoEnvelope* page;
    std::vector<wxString> words;
};

void Click(wxWindow* window, const wxPoint& point, bool control = false, bool shift = false);
void Move(wxWindow* window, const wxPoint& point);
void Release(wxWindow* window, const wxPoint& point);
void DoubleClick(wxWindow* window, const wxPoint& point);
void PressKey(wxWindow* window, int code, bool control = false, bool shift = false, bool up = false);
// The indexes of the list's selected items, in order.
std::vector<long> SelectedIndexes(const ContentItemList& list);
void Drain();
class SinglePhotoControl;
// Waits until the single view has the current photo read (or has found that it cannot be).
void WaitForPhoto(SinglePhotoControl* single);
// Saves the screen as build/screenshots/<name>.png when VYN_SCREENSHOT_DIR names a folder.
void Screenshot(const wxString& name);
