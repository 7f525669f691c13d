// The rotate tools of the photo views and the wizards' strip.
#pragma once
#include <vector>

class CIPhoto;
class ContentItemList;

// Turns every selected photo of the list a quarter turn and saves it through its source, which rebuilds
// its thumbnail; a JPEG keeps its own quantisation tables. A full image loaded only for the turn is released
// after its save. A photo that cannot be saved stays as it is on disk (the save says why) and its item as
// it was, so nothing shows a turn that was not saved. The photos are turned on a worker,
// one full image at a time, under a progress window whose Cancel stops after the photo being turned (a
// single 12 MP photo takes the better part of a second); the call returns when the worker has ended.
// Always true.
bool RotateSelectedPhotos(ContentItemList& list, bool clockwise);

// These photos turned on the worker under the progress window, however few; returns when it has ended.
// A photo a window shows whole gets the turned picture the worker saved, so it is not read again here.
void RotatePhotosOnWorker(const std::vector<CIPhoto*>& photos, bool clockwise);
