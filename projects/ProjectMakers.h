// Makes the photo page's maker commands open the makers (the page cannot name this subsystem). Called once
// at start-up; calling it again changes nothing.
#pragma once

class ContentItemList;
class wxWindow;

void RegisterProjectMakers();

// The sticker maker over the photos, brought forward when it is open; parent is the main window.
wxWindow* OpenStickerMaker(wxWindow* parent, ContentItemList* photos);
// The scrapbook workshop over the photos, brought forward when it is open.
wxWindow* OpenScrapbook(wxWindow* parent, ContentItemList* photos);
// The story and diary maker (mode 1 diary, 0 story book), brought forward when it is open.
wxWindow* OpenStoryMaker(wxWindow* parent, ContentItemList* photos, int mode);
// The gift wizard, brought forward when it is open; parent is the photo page.
wxWindow* OpenGiftGenerator(wxWindow* parent, ContentItemList* photos);
// The frame maker over the list's selected photos; parent is the photo page. Null when one was open already.
wxWindow* OpenFrameMaker(wxWindow* parent, ContentItemList* photos);
