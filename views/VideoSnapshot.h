// Saving the picture of a video as a numbered JPEG in the user's Snapshot folder.
#pragma once

#include <wx/string.h>

class wxImage;

// The first free "Snapshot<N>.jpg" of the folder, starting at index and stepping by 10; index becomes
// the number used. A start below 1 (or one that would overflow) starts at 1; the search gives up
// (empty result) after a bounded number of names.
wxString FindSnapshotPath(const wxString& folder, long& index);
// The Snapshot folder below the pictures folder, made (mode 0755) when missing; empty when it cannot be.
wxString MakeSnapshotFolder(const wxString& picturesFolder);
// JPEG at quality 100.
bool SaveSnapshotJpeg(const wxImage& image, const wxString& path);
