/*
 * Shows one 64-bit value as a row of number fields with fixed texts between them, and lets the
 * user edit it field by field with keys, mouse and spin button. Prepare builds the parts through
 * SetParts, then sets the maxima and divides the value among the fields. Edits run the other way:
 * a key or step changes one field, then UpdateAfterChange adds up unit times value over the
 * fields, clamps the total, divides it again and tells the parent. SetValue divides without
 * telling the parent.
 */
#include "ui/wxMyPartCtrl.h"

#include <limits>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

namespace {

int64_t UnitOrOne(int64_t unit)
{
    return unit <= 0 ? 1 : unit;
}

}  // namespace

CtrlPart::CtrlPart(int32_t unit, int64_t maximum, int64_t value, bool zeroPadded)
    : value(value), maximum(maximum), unit(unit), zeroPadded(zeroPadded)
{
}

CtrlPart::CtrlPart(const wxString& text) : text(text)
{
}

// A zero-padded field is as wide as its maximum: 59 has two digits, so the format becomes %02d and
// 7 shows as 07. A maximum of 0 gives no width, so the number stays unpadded.
wxString CtrlPart::GetText() const
{
    if (!IsField())
        return text;
    const int shown = static_cast<int32_t>(value);
    if (zeroPadded && maximum != 0) {
        const int digits = static_cast<int>(wxString::Format(wxT("%lld"), static_cast<long long>(maximum)).length());
        return wxString::Format(wxString::Format(wxT("%%0%dd"), digits), shown);
    }
    return wxString::Format(wxT("%d"), shown);
}

wxBEGIN_EVENT_TABLE(wxMyPartCtrl, wxControl)
    EVT_PAINT(wxMyPartCtrl::OnPaint)
    EVT_ERASE_BACKGROUND(wxMyPartCtrl::OnEraseBackground)
    EVT_KEY_DOWN(wxMyPartCtrl::OnKeyDown)
    EVT_LEFT_DOWN(wxMyPartCtrl::OnLeftDown)
    EVT_SET_FOCUS(wxMyPartCtrl::OnSetFocus)
    EVT_SPIN_UP(wxID_ANY, wxMyPartCtrl::OnSpinUp)
    EVT_SPIN_DOWN(wxID_ANY, wxMyPartCtrl::OnSpinDown)
    EVT_SPIN(wxID_ANY, wxMyPartCtrl::OnSpinTrack)
wxEND_EVENT_TABLE()

wxMyPartCtrl::wxMyPartCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, const wxValidator& validator, const wxString& name)
{
    // Has to be set before Create, and the buffered paint DC in OnPaint relies on it. Create can
    // already call DoSetSize, which is why that method tests for a missing spin button.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, style | wxWANTS_CHARS | wxBORDER_NONE, validator, name);
    spinButton = new wxSpinButton(this, GetId(), wxDefaultPosition, wxDefaultSize,
                                  wxSP_VERTICAL | wxSP_ARROW_KEYS, wxT("wxSpinButton"));
    spinButton->SetRange(0, 100);
    spinButton->SetValue(50);
    SetInitialSize(size);
    Move(pos);
}

wxMyPartCtrl::~wxMyPartCtrl() = default;

int wxMyPartCtrl::SpinWidth() const
{
    if (!spinButton)
        return 10;
    const wxSize minSize = spinButton->GetMinSize();
    if (minSize.x > 0)
        return minSize.x;
    return spinButton->GetBestSize().x;
}

// A maximum of 0 or less means no upper limit. The minimum is applied first, so the maximum wins
// if the two conflict.
int64_t wxMyPartCtrl::Clamp(int64_t v) const
{
    if (v < minimum)
        v = minimum;
    if (maximum > 0 && v > maximum)
        v = maximum;
    return v;
}

void wxMyPartCtrl::SetValue(int64_t newValue)
{
    value = Clamp(newValue);
    if (parts.empty())
        Prepare();
    DistributeValue();
    AdjustLayout();
}

// The field indices go back to 0 first because AddPart looks at parts[firstField], and SetMaxima
// needs the firstField that the new parts give.
void wxMyPartCtrl::Prepare()
{
    selected = firstField = lastField = 0;
    parts.clear();
    SetParts();
    SetMaxima();
    DistributeValue();
    AdjustLayout();
}

// firstField stays 0 until a field arrives, so a label at that index shows that none has come yet.
// Label, field, label, field gives firstField 1 and lastField 3. The kind is read before the move,
// which leaves the pointer empty.
void wxMyPartCtrl::AddPart(std::unique_ptr<CtrlPart> part)
{
    const bool field = part->IsField();
    const bool firstOne = field && (parts.empty() || !parts[firstField].IsField());
    parts.push_back(std::move(part));
    if (field) {
        lastField = static_cast<int>(parts.size()) - 1;
        if (firstOne)
            firstField = lastField;
    }
}

void wxMyPartCtrl::AddField(int32_t unit, int64_t fieldMaximum, bool zeroPadded)
{
    AddPart(std::make_unique<CtrlPart>(unit, fieldMaximum, 0, zeroPadded));
}

void wxMyPartCtrl::AddLabel(const wxString& text)
{
    AddPart(std::make_unique<CtrlPart>(text));
}

// The first field's limit is derived from the overall maximum, as is that of other fields whose
// maximum is 0. With 7199 and units 3600, 60 and 1, the first field gets 1, and a 60 field without
// a limit gets 119. Without an overall maximum the first field is unlimited.
void wxMyPartCtrl::SetMaxima()
{
    if (parts.empty() || !parts[firstField].IsField())
        return;
    CtrlPart& first = parts[firstField];
    if (maximum <= 0) {
        first.maximum = 0;
    } else {
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].IsField() && parts[i].maximum == 0)
                parts[i].maximum = maximum / UnitOrOne(parts[i].unit);
        }
        first.maximum = maximum / UnitOrOne(first.unit);
    }
    first.zeroPadded = false;
}

// Takes as many whole units as fit from the remainder, part by part, so the units must fall from
// left to right. With units 3600, 60 and 1, 3725 becomes 1, 2 and 5. A negative value shows as 0.
void wxMyPartCtrl::DistributeValue()
{
    int64_t remaining = value < 0 ? 0 : value;
    for (size_t i = 0; i < parts.size(); ++i) {
        CtrlPart& part = parts[i];
        if (!part.IsField())
            continue;
        const int64_t divisor = part.unit == 0 ? 1 : part.unit;
        part.value = remaining / divisor;
        remaining -= static_cast<int64_t>(part.unit) * part.value;
    }
    if (FindFocus() != this)
        Refresh();
}

void wxMyPartCtrl::AdjustLayout()
{
    if (parts.empty())
        return;
    InvalidateBestSize();
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const wxSize client = GetClientSize();
    int x = 4;
    int right = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        CtrlPart& part = parts[i];
        // Unless liveSize is set, a field is measured as three digits, so the layout does not
        // shift while its number changes.
        const wxString text = part.IsField() && !liveSize ? wxString(wxT("000")) : part.GetText();
        const wxSize extent = text.empty() ? wxSize(0, 0) : dc.GetTextExtent(text);
        part.rectangle = wxRect(x, 4, extent.x, client.y - 4);
        right = part.rectangle.x + part.rectangle.width - 1;
        if (!text.empty())
            x += extent.x + 2;
    }
    const int needed = right + 4 + SpinWidth();
    const wxSize target = GetMinSize().IsFullySpecified() ? GetMinSize() : GetBestSize();
    if ((fit || client.x < needed) && GetSize() != target)
        SetSize(target);
}

wxSize wxMyPartCtrl::DoGetBestSize() const
{
    wxClientDC dc(const_cast<wxMyPartCtrl*>(this));
    dc.SetFont(GetFont());
    int width = SpinWidth() + 6;
    int height = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const CtrlPart& part = parts[i];
        const wxString text = part.IsField() && !liveSize ? wxString(wxT("000")) : part.GetText();
        const wxSize extent = text.empty() ? wxSize(0, 0) : dc.GetTextExtent(text);
        width += extent.x + 3;
        height = std::max(height, extent.y);
    }
    return wxSize(std::max(width, 40), std::max(height + 9, 22));
}

void wxMyPartCtrl::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    wxControl::DoSetSize(x, y, width, height, sizeFlags);
    if (!spinButton)
        return;
    const wxSize size = GetSize();
    const int spinWidth = SpinWidth();
    spinButton->SetSize(size.x - spinWidth - 3, 0, spinWidth, std::max(size.y - 4, 1));
}

bool wxMyPartCtrl::Enable(bool enable)
{
    const bool changed = wxControl::Enable(enable);
    if (spinButton)
        spinButton->Enable(enable);
    AdjustLayout();
    Refresh();
    return changed;
}

void wxMyPartCtrl::ResizeToBest()
{
    InvalidateBestSize();
    SetSize(GetMinSize().IsFullySpecified() ? GetMinSize() : GetBestSize());
}

// Field values may be out of range on entry; summing and dividing again puts them in place. With
// units 3600, 60 and 1, the values 1, 0 and -1 add up to 3599 and come back as 0, 59 and 59. The
// notice goes straight to the parent's handler and carries the clamped value.
void wxMyPartCtrl::UpdateAfterChange()
{
    int64_t total = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].IsField())
            total += static_cast<int64_t>(parts[i].unit) * parts[i].value;
    }
    value = Clamp(total);
    DistributeValue();
    if (liveSize)
        ResizeToBest();
    if (selected >= 0 && selected < static_cast<int>(parts.size()))
        Refresh();
    if (value >= minimum && (maximum <= 0 || value <= maximum) && GetParent()) {
        wxSpinEvent notice(wxEVT_SCROLL_THUMBTRACK, GetId());
        notice.SetEventObject(this);
        notice.SetPosition(static_cast<int>(value));
        notice.Allow();
        GetParent()->GetEventHandler()->ProcessEvent(notice);
    }
}

// Walks the parts with the same start and gaps of 3 pixels as OnPaint; the two must change
// together, or clicks select the wrong part. A click in a gap gives -1.
int wxMyPartCtrl::HitTest(const wxPoint& point) const
{
    wxClientDC dc(const_cast<wxMyPartCtrl*>(this));
    dc.SetFont(GetFont());
    int x = 3;
    for (size_t i = 0; i < parts.size(); ++i) {
        const wxString text = parts[i].GetText();
        const wxSize extent = text.empty() ? wxSize(0, 0) : dc.GetTextExtent(text);
        if (wxRect(x, 0, extent.x, extent.y).Contains(point))
            return static_cast<int>(i);
        x += extent.x + 3;
    }
    return -1;
}

void wxMyPartCtrl::SelectPart(int index)
{
    if (index < 0 || parts.empty() || index >= static_cast<int>(parts.size()))
        return;
    if (index != selected) {
        selected = index;
        Refresh();
    }
}

int wxMyPartCtrl::PreviousFieldOf(int index) const
{
    for (int i = index - 1; i >= 0; --i) {
        if (parts[i].IsField())
            return i;
    }
    return -1;
}

// Clearing typed makes the next digit start a new number. Past the last field the selection goes
// round to the first.
void wxMyPartCtrl::NextField()
{
    typed = -1;
    for (int i = selected + 1; i < static_cast<int>(parts.size()); ++i) {
        if (parts[i].IsField()) {
            SelectPart(i);
            return;
        }
    }
    SelectPart(firstField);
}

void wxMyPartCtrl::PreviousField()
{
    const int previous = selected < static_cast<int>(parts.size()) ? PreviousFieldOf(selected) : -1;
    SelectPart(previous >= 0 ? previous : lastField);
}

// With a label selected, the sign of its value tells where to look for a field: negative goes
// back, positive forward, and 0 to part 0, which may be a label as well. The callers do nothing
// when the result is false.
bool wxMyPartCtrl::EnsureFieldSelected()
{
    if (selected < 0 || selected >= static_cast<int>(parts.size()))
        return false;
    if (parts[selected].IsField())
        return true;
    const int64_t direction = parts[selected].value;
    if (direction < 0)
        PreviousField();
    else if (direction > 0)
        NextField();
    else
        SelectPart(0);
    return parts[selected].IsField();
}

// Digits build up in typed, where -1 means that the next one starts afresh. With a field maximum
// of 59, 4 and then 5 give 45, while 7 ends the entry at once because 70 is already too large.
// With 23, a 5 after a 2 is refused and the field stays at 2.
void wxMyPartCtrl::TypeDigit(int digit)
{
    if (!EnsureFieldSelected())
        return;
    CtrlPart& field = parts[selected];
    int64_t n = typed == -1 ? digit : static_cast<int64_t>(typed) * 10 + digit;
    // An unlimited field would otherwise let the typed number outgrow its 32 bits.
    if ((field.maximum != 0 && n > field.maximum) || n > std::numeric_limits<int32_t>::max()) {
        typed = -1;
        return;
    }
    // typed keeps the number as entered while the field may get it scaled: with a minimum of 50,
    // unit 1 and a field maximum of 100, 7 becomes 70 and a following 5 gives 75.
    typed = static_cast<int32_t>(n);
    // Zero is left out because scaling it up would never reach the minimum and never end.
    if (n > 0) {
        const int64_t unit = UnitOrOne(field.unit);
        // Scaled up until it reaches the minimum; stops before the product could overflow.
        while (n * unit < minimum && n <= std::numeric_limits<int64_t>::max() / 10 / unit)
            n *= 10;
    }
    field.value = n;
    if (field.maximum != 0 && static_cast<int64_t>(typed) * 10 > field.maximum)
        typed = -1;
    UpdateAfterChange();
}

void wxMyPartCtrl::Step(int step)
{
    if (!EnsureFieldSelected())
        return;
    CtrlPart& field = parts[selected];
    const int64_t v = field.value + step;
    const int previous = PreviousFieldOf(selected);
    if (v < 0) {
        if (!wrap || previous < 0)
            return;
        // Borrow through the larger fields: the total goes down by one step of this field.
        // With nothing left to borrow the value stays as it is rather than jumping upwards.
        bool canBorrow = false;
        for (int i = previous; i >= 0; --i) {
            if (parts[i].IsField() && parts[i].value > 0)
                canBorrow = true;
        }
        if (!canBorrow)
            return;
        // Negative only for a moment, as UpdateAfterChange turns it into the borrow: 1 and -1 in
        // units 60 and 1 add up to 59.
        field.value = v;
    } else if (field.maximum != 0 && v > field.maximum) {
        if (!wrap)
            return;
        if (previous >= 0) {
            CtrlPart& larger = parts[previous];
            // The larger field may pass its maximum by one, and the new division carries that on:
            // 0, 59, 59 becomes 0, 60, 0 and then 1, 0, 0.
            if (larger.maximum == 0 || larger.value <= larger.maximum)
                larger.value += 1;
        }
        field.value = 0;
    } else {
        field.value = v;
    }
    UpdateAfterChange();
}

void wxMyPartCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetFont(GetFont());
    const wxColour background = IsEnabled() ? GetBackgroundColour()
                                            : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    const int clipRight = spinButton ? spinButton->GetPosition().x : client.x;
    dc.SetClippingRegion(0, 0, std::max(clipRight, 0), client.y);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetPen(*wxTRANSPARENT_PEN);
    const bool focused = FindFocus() == this;
    int x = 3;
    for (size_t i = 0; i < parts.size(); ++i) {
        const wxString text = parts[i].GetText();
        const wxSize extent = text.empty() ? wxSize(0, 0) : dc.GetTextExtent(text);
        const int y = (client.y - extent.y) / 2;
        if (!IsEnabled()) {
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        } else if (focused && static_cast<int>(i) == selected) {
            dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
            dc.DrawRectangle(x, y, extent.x, extent.y);
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
        } else {
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        }
        if (!text.empty())
            dc.DrawText(text, x, y);
        x += extent.x + 3;
    }
}

// Does nothing because OnPaint clears the whole area itself; erasing before it would make the
// control flicker.
void wxMyPartCtrl::OnEraseBackground(wxEraseEvent&)
{
}

void wxMyPartCtrl::OnKeyDown(wxKeyEvent& event)
{
    if (!IsEnabled())
        return;
    const int key = event.GetKeyCode();
    // wxWANTS_CHARS in the constructor brings Tab here, so moving to the next or previous control
    // has to be asked of the parent.
    if (key == WXK_TAB) {
        if (GetParent()) {
            wxNavigationKeyEvent navigation;
            navigation.SetDirection(!event.ShiftDown());
            navigation.SetFromTab(true);
            navigation.SetEventObject(this);
            navigation.SetCurrentFocus(this);
            GetParent()->GetEventHandler()->ProcessEvent(navigation);
        }
        return;
    }
    if (key >= '0' && key <= '9') {
        TypeDigit(key - '0');
        return;
    }
    if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9) {
        TypeDigit(key - WXK_NUMPAD0);
        return;
    }
    // Digits have returned by now, so another key ends the number being typed.
    typed = -1;
    const bool validSelection = selected >= 0 && selected < static_cast<int>(parts.size());
    switch (key) {
    case WXK_HOME:
    case WXK_END:
        // A single field with a label before it takes Home and End as 0 and its maximum, clamped
        // afterwards; otherwise they select the first and last field.
        if (firstField != 0 && firstField == lastField && validSelection && parts[selected].IsField()) {
            parts[selected].value = key == WXK_HOME ? 0 : parts[selected].maximum;
            UpdateAfterChange();
        } else {
            SelectPart(key == WXK_HOME ? firstField : lastField);
        }
        break;
    case WXK_BACK:
    case WXK_DELETE:
        if (validSelection) {
            parts[selected].value = 0;
            UpdateAfterChange();
        }
        break;
    case WXK_LEFT:
        PreviousField();
        break;
    case WXK_RIGHT:
        NextField();
        break;
    case WXK_UP:
        Step(+1);
        break;
    case WXK_DOWN:
        Step(-1);
        break;
    default:
        break;
    }
}

void wxMyPartCtrl::OnLeftDown(wxMouseEvent& event)
{
    if (!IsEnabled())
        return;
    SetFocus();
    const int hit = HitTest(event.GetPosition());
    if (hit >= 0)
        SelectPart(hit);
    Refresh();
}

void wxMyPartCtrl::OnSetFocus(wxFocusEvent& event)
{
    // A selection that no longer fits the parts moves to the first field, so that the keys have
    // something to act on.
    if (selected < 0 || selected >= static_cast<int>(parts.size()))
        SelectPart(firstField);
    Refresh();
    event.Skip();
}

void wxMyPartCtrl::OnSpinUp(wxSpinEvent& event)
{
    // The event table accepts any id and the spin button shares the control's own, so the sender
    // is compared; events of other senders pass on untouched.
    if (event.GetEventObject() != spinButton) {
        event.Skip();
        return;
    }
    // The spin button's own position means nothing; keep it mid-range so it never stops.
    spinButton->SetValue(50);
    Step(+1);
    Refresh();
}

void wxMyPartCtrl::OnSpinDown(wxSpinEvent& event)
{
    if (event.GetEventObject() != spinButton) {
        event.Skip();
        return;
    }
    spinButton->SetValue(50);
    Step(-1);
    Refresh();
}

void wxMyPartCtrl::OnSpinTrack(wxSpinEvent& event)
{
    // The spin button's own position events share the change notification's type and id;
    // they must not reach the owner.
    if (event.GetEventObject() != spinButton)
        event.Skip();
}
