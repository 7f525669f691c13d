/*
 * Defines the two slider event types and the notify event that carries the slider's value.
 */
#include "ui/ZKSliderEvent.h"

wxDEFINE_EVENT(EVT_ZKSLIDER_SET, ZKSliderEvent);
wxDEFINE_EVENT(EVT_ZKSLIDER_TRACK, ZKSliderEvent);

wxIMPLEMENT_DYNAMIC_CLASS(ZKSliderEvent, wxNotifyEvent);

ZKSliderEvent::ZKSliderEvent(wxEventType type, int id, int32_t initialValue)
    : wxNotifyEvent(type, id), value(initialValue)
{
}
