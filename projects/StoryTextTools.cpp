/*
 * Turns a click on a text tool into a style change on the selected text, and reads the selection
 * back into the tool panel. ApplyStoryTextTool passes bold, italic, underline and alignment to the
 * field's own operations, while size, colour and face build an attribute object holding just the
 * one changed value and go through SetSelectionStyle. ShowStoryTextState is the way back, so the
 * buttons match the text under the caret or selection.
 */
#include "projects/StoryTextTools.h"

#include <algorithm>
#include <wx/richtext/richtextctrl.h>

#include "projects/ZKTextFormatPanel.h"

namespace {

// Characters that already look as asked are left alone, and the attributes go on the characters,
// not on their paragraphs.
const int STYLE_FLAGS
    = wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_OPTIMIZE | wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY;

void SetSelectionStyle(wxRichTextCtrl& field, const wxTextAttr& attr)
{
    if (field.HasSelection())
        field.SetStyleEx(field.GetSelectionRange(), attr, STYLE_FLAGS);
}

// The font size of the selection; a selection of mixed sizes counts with the size of its first character.
int SelectionFontSize(wxRichTextCtrl& field)
{
    // GetStyleForRange keeps a font size only when the whole range shares it. For 10 and 14 point
    // text it reports none, so the first character's 10 is used, and the field's own font serves
    // text with no size set.
    const wxRichTextRange range = field.GetSelectionRange();
    wxTextAttr attr;
    if (field.GetStyleForRange(range, attr) && attr.HasFontSize())
        return attr.GetFontSize();
    wxTextAttr first;
    field.GetStyle(range.GetStart(), first);
    return first.HasFontSize() ? first.GetFontSize() : field.GetFont().GetPointSize();
}

void StepFontSize(wxRichTextCtrl& field, int step)
{
    if (!field.HasSelection())
        return;
    const int size = SelectionFontSize(field);
    // The stops are exact: a size already outside the range keeps moving one point per click.
    if (size == (step < 0 ? kStoryTextMinSize : kStoryTextMaxSize))
        return;
    wxTextAttr attr;
    // Only the size is set, so faces, colours and weights within the selection survive. A mixed
    // selection becomes uniform: 10 and 14 points with a step of +1 both end at 11.
    attr.SetFontSize(size + step);
    SetSelectionStyle(field, attr);
}

}  // namespace

void ApplyStoryTextTool(wxRichTextCtrl& field, int toolId, const ZKTextFormatPanel& tools)
{
    switch (toolId) {
    case ZKTextFormatPanel::ID_BOLD:
        field.ApplyBoldToSelection();
        break;
    case ZKTextFormatPanel::ID_ITALIC:
        field.ApplyItalicToSelection();
        break;
    case ZKTextFormatPanel::ID_UNDERLINE:
        field.ApplyUnderlineToSelection();
        break;
    case ZKTextFormatPanel::ID_SMALLER:
        StepFontSize(field, -1);
        break;
    case ZKTextFormatPanel::ID_BIGGER:
        StepFontSize(field, +1);
        break;
    case ZKTextFormatPanel::ID_COLOUR: {
        if (!tools.GetTextColour().IsOk())
            break;
        wxTextAttr attr;
        attr.SetTextColour(tools.GetTextColour());
        SetSelectionStyle(field, attr);
        break;
    }
    case ZKTextFormatPanel::ID_FACE: {
        if (tools.GetFace().IsEmpty())
            break;
        wxTextAttr attr;
        attr.SetFontFaceName(tools.GetFace());
        SetSelectionStyle(field, attr);
        break;
    }
    case ZKTextFormatPanel::ID_ALIGN_LEFT:
        field.ApplyAlignmentToSelection(wxTEXT_ALIGNMENT_LEFT);
        break;
    case ZKTextFormatPanel::ID_ALIGN_CENTRE:
        field.ApplyAlignmentToSelection(wxTEXT_ALIGNMENT_CENTRE);
        break;
    case ZKTextFormatPanel::ID_ALIGN_RIGHT:
        field.ApplyAlignmentToSelection(wxTEXT_ALIGNMENT_RIGHT);
        break;
    default:
        break;
    }
}

void ShowStoryTextState(ZKTextFormatPanel& tools, wxRichTextCtrl& field)
{
    tools.SetToolState(ZKTextFormatPanel::ID_BOLD, field.IsSelectionBold());
    tools.SetToolState(ZKTextFormatPanel::ID_ITALIC, field.IsSelectionItalics());
    tools.SetToolState(ZKTextFormatPanel::ID_UNDERLINE, field.IsSelectionUnderlined());
    const struct {
        int id;
        wxTextAttrAlignment alignment;
    } aligns[] = {{ZKTextFormatPanel::ID_ALIGN_LEFT, wxTEXT_ALIGNMENT_LEFT},
        {ZKTextFormatPanel::ID_ALIGN_CENTRE, wxTEXT_ALIGNMENT_CENTRE},
        {ZKTextFormatPanel::ID_ALIGN_RIGHT, wxTEXT_ALIGNMENT_RIGHT}};
    tools.SetToolState(ZKTextFormatPanel::ID_ALIGN_LEFT, false);
    // The loop stops at the first alignment the selection has, so one call switches on at most one
    // of the three.
    for (const auto& align : aligns)
        if (field.IsSelectionAligned(align.alignment)) {
            tools.SetToolState(align.id, true);
            break;
        }
    wxTextAttr caret;
    // The caret position names the character before the caret and is -1 at the very start of the
    // text, hence the lower bound of 0.
    if (field.GetStyle(std::max(0L, field.GetCaretPosition()), caret) && caret.HasFontFaceName())
        tools.SelectFace(caret.GetFontFaceName());
}
