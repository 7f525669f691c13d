// Shared by the page and wizard tests: the pages' own skin, a frame with a menu bar wired to
// the menu-handler registry, and media items made on the fly.
#pragma once

#include <functional>
#include <memory>
#include <wx/string.h>

#include "tests/support/PumpUntil.h"

class ContentItemList;
class MenuHandlerRegistry;
class SkinDocument;
class wxFrame;

class PagesFixture
{
public:
    PagesFixture();
    ~PagesFixture();

    bool HasMenu(const wxString& title) const;
    int MenuCount() const;

    wxFrame* frame;

private:
    std::unique_ptr<SkinDocument> skin;
    std::unique_ptr<MenuHandlerRegistry> registry;
};

// A list owning photo items titled as given (paths /photos/<title>.jpg).
ContentItemList* MakePhotoList(std::initializer_list<const char*> titles);
