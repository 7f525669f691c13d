// An entry control for one whole number shown and edited as a row of parts: number fields,
// each worth a fixed number of base units, separated by fixed labels, with a spin button.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/control.h>
#include <wx/spinbutt.h>

// One part of the row: a field (empty text) or a label (fixed text).
struct CtrlPart
{
    // A field worth `unit` base units per step.
    CtrlPart(int32_t unit, int64_t maximum, int64_t value, bool zeroPadded);
    // A label.
    explicit CtrlPart(const wxString& text);

    bool IsField() const { return text.empty(); }
    // What the part shows: a label its text, a field its number.
    wxString GetText() const;

    int64_t value = 0;
    int64_t maximum = -1;  // 0: unlimited; a label has -1
    int32_t unit = 0;
    wxString text;
    wxRect rectangle;
    bool zeroPadded = false;
};

// The parts in display order, largest unit first; owns them.
class wxCtrlPartList
{
public:
    size_t size() const { return parts.size(); }
    bool empty() const { return parts.empty(); }
    CtrlPart& operator[](size_t i) { return *parts[i]; }
    const CtrlPart& operator[](size_t i) const { return *parts[i]; }
    void push_back(std::unique_ptr<CtrlPart> part) { parts.push_back(std::move(part)); }
    void clear() { parts.clear(); }

private:
    std::vector<std::unique_ptr<CtrlPart>> parts;
};

class wxMyPartCtrl : public wxControl
{
public:
    wxMyPartCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0,
                 const wxValidator& validator = wxDefaultValidator,
                 const wxString& name = wxT("wxMyPartCtrl"));
    ~wxMyPartCtrl() override;

    // Clamps, stores and shows the value; sends no notification.
    void SetValue(int64_t newValue);
    int64_t GetValue() const { return value; }
    int64_t GetMin() const { return minimum; }
    int64_t GetMax() const { return maximum; }

    // Rebuilds the parts from the class and lays them out.
    void Prepare();
    void AdjustLayout();

    const wxCtrlPartList& GetParts() const { return parts; }
    int GetSelected() const { return selected; }
    void SelectPart(int index);
    // The part under a client point, or -1.
    int HitTest(const wxPoint& point) const;

    bool Enable(bool enable = true) override;

    bool fit = true;
    bool liveSize = false;
    bool wrap = true;

protected:
    virtual void SetParts() = 0;
    void AddPart(std::unique_ptr<CtrlPart> part);
    void AddField(int32_t unit, int64_t maximum, bool zeroPadded);
    void AddLabel(const wxString& text);

    wxSize DoGetBestSize() const override;
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

    int64_t value = 0;
    int64_t minimum = 0;
    int64_t maximum = 0;

private:
    int SpinWidth() const;
    int64_t Clamp(int64_t v) const;
    void DistributeValue();
    void SetMaxima();
    void UpdateAfterChange();
    void ResizeToBest();
    // Makes a field out of a selected label; false when no field can be chosen.
    bool EnsureFieldSelected();
    void NextField();
    void PreviousField();
    int PreviousFieldOf(int index) const;
    void TypeDigit(int digit);
    void Step(int step);

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnSpinUp(wxSpinEvent& event);
    void OnSpinDown(wxSpinEvent& event);
    void OnSpinTrack(wxSpinEvent& event);

    wxSpinButton* spinButton = nullptr;
    int32_t typed = -1;
    int selected = 0;
    int firstField = 0;
    int lastField = 0;
    wxCtrlPartList parts;

    wxDECLARE_EVENT_TABLE();
};
