// The windows the photo page opens that live above it (the editor, printing, properties, geotagging):
// their subsystem registers an opener per command at start-up, and the page calls it with its list.
#pragma once

class ContentItemList;
class wxWindow;

using PhotoWizardOpener = void (*)(ContentItemList* list, wxWindow* page);

class ControlBase;
// The page's map view, made by the subsystem that has it; without one the page keeps an empty view.
using MapViewMaker = ControlBase* (*)(wxWindow* page, int id);
void SetMapViewMaker(MapViewMaker maker);
MapViewMaker FindMapViewMaker();

// A null opener forgets the command.
void SetPhotoWizardOpener(int command, PhotoWizardOpener opener);
PhotoWizardOpener FindPhotoWizardOpener(int command);
