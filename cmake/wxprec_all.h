// Precompiled header of the wxWidgets programs: the toolkit headers nearly every file includes.
#pragma once
#include <wx/wxprec.h>
#include <wx/wx.h>
#include <wx/string.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/xml/xml.h>
#include <wx/fileconf.h>
#include <wx/thread.h>
#include <vector>
#include <string>
#include <memory>
