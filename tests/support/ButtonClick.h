// A click as a skinned button sends it: a button event travelling up from the button found by id.
#pragma once

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/window.h>

inline void ClickButton(wxWindow* window, wxWindowID id)
{
    wxWindow* button = window->FindWindow(id);
    ASSERT_NE(button, nullptr) << "button " << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}
