// What the story maker's text tools do to a rich-text field, and how the tools follow the text the user
// clicked into. Style changes go through the field's own undoable operations.
#pragma once

class ZKTextFormatPanel;
class wxRichTextCtrl;

// The smallest and largest font size the size tools step to.
constexpr int kStoryTextMinSize = 6;
constexpr int kStoryTextMaxSize = 24;

// Applies the tool with that id (the panel's ids) to the field's selection; the face and colour come from
// the panel. Without a selection bold, italic and underline change the typing style and the other tools
// leave the text alone.
void ApplyStoryTextTool(wxRichTextCtrl& field, int toolId, const ZKTextFormatPanel& tools);

// Sets the bold, italic, underline and alignment looks and the face choice from the field's selection.
void ShowStoryTextState(ZKTextFormatPanel& tools, wxRichTextCtrl& field);
