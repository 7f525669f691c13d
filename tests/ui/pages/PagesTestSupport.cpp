/*
 * Sets up what page tests need around them: a loaded skin, a menu-handler registry published
 * through SetMenuHandlerRegistry, and a shown frame whose one-menu bar is handed to that registry.
 * Teardown runs the other way, with the frame gone before the registry is withdrawn. MakePhotoList
 * supplies photo lists independently of the fixture.
 */
#include "PagesTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "app/common/MenuHandlerRegistry.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "ui/SkinDocument.h"
#include "VynTestPaths.h"

PagesFixture::PagesFixture()
{
    skin = std::make_unique<SkinDocument>();
    EXPECT_TRUE(skin->LoadFrom(wxT(VYN_TEST_DATA_DIR "/pages/Controls.xml")));
    registry = std::make_unique<MenuHandlerRegistry>();
    SetMenuHandlerRegistry(registry.get());
    frame = new wxFrame(nullptr, wxID_ANY, wxT("pages"), wxDefaultPosition, wxSize(640, 480));
    wxMenuBar* bar = new wxMenuBar;
    bar->Append(new wxMenu, wxT("File"));
    frame->SetMenuBar(bar);
    registry->SetMenuBar(bar, 1, frame, nullptr);
    frame->Show();
}

PagesFixture::~PagesFixture()
{
    // Destroy() on a frame only schedules its deletion; the event and idle passes carry it out
    // while the registry is still published, so closing windows can still reach it.
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    SetMenuHandlerRegistry(nullptr);
}

bool PagesFixture::HasMenu(const wxString& title) const
{
    return frame->GetMenuBar()->FindMenu(title) != wxNOT_FOUND;
}

int PagesFixture::MenuCount() const
{
    return static_cast<int>(frame->GetMenuBar()->GetMenuCount());
}

ContentItemList* MakePhotoList(std::initializer_list<const char*> titles)
{
    ContentItemList* list = new ContentItemList();
    for (const char* title : titles) {
        CIPhoto* photo = new CIPhoto(wxString::Format(wxT("/photos/%s.jpg"), title));
        photo->title = wxString::FromUTF8(title);
        list->AddUnique(photo, true);
    }
    return list;
}
