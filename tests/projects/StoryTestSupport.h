// What the story tests share: the user's StoryMaker folder started afresh, files as bytes, and a
// Stories.xml written from text.
#pragma once

#include <string>

#include <wx/string.h>

// <user data>/StoryMaker, emptied.
wxString FreshStoryMaker();
wxString StoryMakerFolder();
std::string FileBytes(const wxString& path);
void WriteFileBytes(const wxString& path, const std::string& bytes);
// Writes Stories.xml with the projects given as XML text inside its root.
void WriteStories(const std::string& projects);
// The shipped resources copied into the test's graphics folder (the story GUI tests' environment only).
wxString StoryGraphics();
