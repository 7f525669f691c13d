/*
 * Holds two registries of plain function pointers, one opener per command id and a single map view
 * maker, where a later registration replaces the earlier one.
 */
#include "views/PhotoWizardOpeners.h"

#include <map>

namespace {

std::map<int, PhotoWizardOpener>& Openers()
{
    // Built on first use, so registering works however early it happens.
    static std::map<int, PhotoWizardOpener> openers;
    return openers;
}

}  // namespace

void SetPhotoWizardOpener(int command, PhotoWizardOpener opener)
{
    if (opener)
        Openers()[command] = opener;
    else
        Openers().erase(command);
}

namespace {

MapViewMaker mapViewMaker = nullptr;

}  // namespace

void SetMapViewMaker(MapViewMaker maker) { mapViewMaker = maker; }

MapViewMaker FindMapViewMaker() { return mapViewMaker; }

PhotoWizardOpener FindPhotoWizardOpener(int command)
{
    const auto found = Openers().find(command);
    return found == Openers().end() ? nullptr : found->second;
}
