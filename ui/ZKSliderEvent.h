// The value notices of the program's skinned sliders.
#pragma once

#include <cstdint>
#include <wx/event.h>

class ZKSliderEvent : public wxNotifyEvent
{
public:
    ZKSliderEvent(wxEventType type = wxEVT_NULL, int id = 0, int32_t value = -1);

    int32_t GetValue() const { return value; }
    void SetValue(int32_t newValue) { value = newValue; }

    wxEvent* Clone() const override { return new ZKSliderEvent(*this); }

private:
    int32_t value;

    wxDECLARE_DYNAMIC_CLASS(ZKSliderEvent);
};

// A click on the track outside the thumb, or the end of a thumb drag.
wxDECLARE_EVENT(EVT_ZKSLIDER_SET, ZKSliderEvent);
// The value changes while the thumb is dragged.
wxDECLARE_EVENT(EVT_ZKSLIDER_TRACK, ZKSliderEvent);

typedef void (wxEvtHandler::*ZKSliderEventFunction)(ZKSliderEvent&);
#define ZKSliderEventHandler(func) wxEVENT_HANDLER_CAST(ZKSliderEventFunction, func)
#define EVT_ZKSLIDERSET(id, func) wx__DECLARE_EVT1(EVT_ZKSLIDER_SET, id, ZKSliderEventHandler(func))
#define EVT_ZKSLIDERTRACK(id, func) \
    wx__DECLARE_EVT1(EVT_ZKSLIDER_TRACK, id, ZKSliderEventHandler(func))
