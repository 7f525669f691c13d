// The movie maker's window: its panels, buttons, sliders and choices as the skin draws them.
#include "movie/MovieMaker.h"
#include "movie/MovieMakerClientData.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/fontenum.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/common/AppResources.h"
#include "movie/MMProjectRenderer.h"
#include "movie/MMVideoPlayer.h"
#include "movie/MovieMakerThumbnailStrip.h"
#include "ui/SkinDocument.h"
#include "ui/ZKBitmapButton.h"
#include "ui/ZKBitmapSizer.h"
#include "ui/ZKSlider.h"
#include "ui/wxTimeSpanCtrl.h"

namespace {

// Returns the full path of a skin picture. The folder and the name are joined without a separator,
// so the folder has to end with one. With no application resources the bare name is returned.
wxString GraphicsPath(const wxString& file)
{
    AppResources* resources = GetAppResources();
    return resources ? resources->GetGraphicsFolder() + file : file;
}

}  // namespace

// Translates the key here, so callers pass text that is only marked with wxTRANSLATE. A label with
// an id of 0 or more is also entered in controls, which is how its text can be found and changed
// later. A negative id means fixed text: it gets wxID_STATIC and no entry.
wxStaticText* MovieMaker::AddLabel(wxWindow* parent, wxSizer* sizer, const wxString& key, int flags, int border, int id,
                                   int proportion)
{
    auto* label = new wxStaticText(parent, id < 0 ? wxID_STATIC : id, key.empty() ? key : wxGetTranslation(key),
                                   wxDefaultPosition, wxDefaultSize, 0, wxT("staticText"));
    sizer->Add(label, proportion, flags, border);
    if (id >= 0)
        controls[id] = label;
    return label;
}

// Builds a button and hands it to both the sizer and controls. The caption goes in twice, as it is
// and translated; without one the button is just its bitmap. A null result means the button could
// not be made, so callers that use the result have to test it.
ZKBitmapButton* MovieMaker::AddButton(wxWindow* parent, wxSizer* sizer, int id, const wxString& bitmap, int flags,
                                      int border, const wxString& caption)
{
    ZKBitmapButton* button =
        caption.empty() ? new ZKBitmapButton(parent, id, GraphicsPath(bitmap))
                        : new ZKBitmapButton(parent, id, GraphicsPath(bitmap), caption, wxGetTranslation(caption));
    // No handle means that the window was not created. The object is deleted before the sizer or
    // controls learn of it, so neither is left with a dangling pointer.
    if (!button->GetHandle()) {
        delete button;
        return nullptr;
    }
    sizer->Add(button, 0, flags, border);
    controls[id] = button;
    return button;
}

// Adds to the panel's own sizer, so it works only on a panel that already has one, such as those
// from MakePanel. When the separator picture did not load, nothing is added and the controls
// around it move together.
void MovieMaker::AddSeparator(wxPanel* panel)
{
    if (separator.IsOk())
        panel->GetSizer()->Add(new wxStaticBitmap(panel, -1, separator, wxDefaultPosition, wxDefaultSize, 0,
                                                  wxT("staticBitmap")),
                               0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 15);
}

// The slider goes straight into the panel's sizer, not into a row, so its place is decided by when
// it is called. Like AddButton it returns null, and registers nothing, when the window could not
// be created.
ZKSlider* MovieMaker::AddSlider(wxPanel* panel, int id, int minimum, int maximum)
{
    auto* slider = new ZKSlider(panel, id, GraphicsPath(wxT("slider_view_zoom.png")),
                                GraphicsPath(wxT("slider_adjust_handle.png")), minimum, maximum, 24, 24);
    if (!slider->GetHandle()) {
        delete slider;
        return nullptr;
    }
    panel->GetSizer()->Add(slider, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT, 5);
    controls[id] = slider;
    return slider;
}

// Makes an empty settings panel with a vertical sizer that takes its look from the skin. The panel
// is not placed here: BuildLayout fills it and then adds it to the right column itself.
wxPanel* MovieMaker::MakePanel(int id)
{
    auto* panel = new wxPanel(this, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, wxT("panel"));
    panel->SetSizer(new ZKBitmapSizer(wxVERTICAL, panel, wxT("MovieMakerRightPanel")));
    controls[id] = panel;
    return panel;
}

// Builds the window from top to bottom: the toolbar, strip and player on the left, the tabs and
// the stacked settings panels on the right, and the command bar below. It needs the renderer to
// exist already, since the player is tied to it halfway through. Controls are entered in the
// controls table as they are made, and later code finds them there by id.
void MovieMaker::BuildLayout()
{
    // The skin overrides the colour and minimum size only with usable values. Without a skin, or
    // with an invalid colour or a size that is not positive in both directions, the window keeps
    // what it had.
    if (const SkinDocument* skin = GetSkinDocument()) {
        const wxColour background = skin->GetColour(wxT("MovieMakerFrame"), wxT("BackgroundColor"));
        if (background.IsOk())
            SetBackgroundColour(background);
        const wxSize minimum = skin->GetMinSize(wxT("MovieMakerFrame"), wxT("MinSize"), this);
        if (minimum.x > 0 && minimum.y > 0)
            SetMinSize(minimum);
    }
    // Loaded before any panel is made, because AddSeparator tests this bitmap each time it is
    // called.
    separator.LoadFile(GraphicsPath(wxT("separator_edit.png")), wxBITMAP_TYPE_ANY);
    auto* frameSizer = new ZKBitmapSizer(wxVERTICAL, this, wxT("MovieMakerFrame"));
    SetSizer(frameSizer);
    auto* upper = new wxBoxSizer(wxHORIZONTAL);
    // The upper part has proportion 1 and the command bar, added at the end, has 0. Extra height
    // therefore goes to the upper part while the bar keeps its own.
    frameSizer->Add(upper, 1, wxEXPAND);
    auto* left = new wxBoxSizer(wxVERTICAL);
    upper->Add(left, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 0);
    auto* toolbar = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("MovieMakerToolbarPanel"));
    left->Add(toolbar, 0, wxEXPAND | wxALL, 0);
    AddButton(this, toolbar, MM_ADD_TEXT_ID, wxT("btn_addlist.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 1);
    AddButton(this, toolbar, MM_ROTATE_CCW_ID, wxT("btn_rotate_left.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 1);
    AddButton(this, toolbar, MM_ROTATE_CW_ID, wxT("btn_rotate_right.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 1);
    AddButton(this, toolbar, MM_MIRROR_ID, wxT("btn_addlist.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 1);
    AddButton(this, toolbar, MM_REMOVE_FRAME_ID, wxT("btn_removelist.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 1);
    // The strip has proportion 0 and the player below it 1, so the strip keeps the height it asks
    // for and the player takes what is left.
    strip = new MovieMakerThumbnailStrip(this, -1, wxDefaultPosition, wxDefaultSize,
                                         wxHSCROLL | wxBORDER_NONE | wxTAB_TRAVERSAL | wxWANTS_CHARS |
                                             wxFULL_REPAINT_ON_RESIZE,
                                         wxT("MovieMakerThumbnailStrip"));
    left->Add(strip, 0, wxEXPAND | wxALL, 0);
    player = new MMVideoPlayer(this, 0, wxDefaultPosition, wxDefaultSize, 0, wxT("MMVideoPlayer"));
    left->Add(player, 1, wxEXPAND | wxALL, 0);
    // The order matters here: the player has its renderer before ShowInPlayer is called, and the
    // renderer can be given the player's surface only once the player exists.
    player->SetRenderer(renderer);
    ShowInPlayer(nullptr);
    renderer->SetOwner(player->GetSurface());

    // Added with proportion 0, so the column is as wide as its panels need and the left side gets
    // the remaining width.
    rightColumn = new wxBoxSizer(wxVERTICAL);
    upper->Add(rightColumn, 0, wxEXPAND);
    auto* tabs = new wxBoxSizer(wxHORIZONTAL);
    rightColumn->Add(tabs, 0, wxALIGN_RIGHT);
    const wxChar* tabFiles[] = {wxT("fm_tab_one.png"), wxT("fm_tab_two.png"), wxT("fm_tab_three.png")};
    // wxTRANSLATE only marks these strings for the catalogue; AddButton does the lookup when the
    // tab is made.
    const char* tabCaptions[] = {wxTRANSLATE("Projects"), wxTRANSLATE("Settings"), wxTRANSLATE("Footage")};
    // The ids are counted up from MM_TAB_PROJECTS_ID, so the three tab ids must be consecutive and
    // in the order of these arrays: 0 is Projects, 1 Settings and 2 Footage.
    for (int i = 0; i < 3; ++i)
        AddButton(this, tabs, MM_TAB_PROJECTS_ID + i, tabFiles[i], wxALIGN_CENTER_VERTICAL, 0, tabCaptions[i]);
    // The project panel is the one left visible at the end, so its tab starts selected. The test
    // covers a button that could not be created.
    if (auto* tab = Control<ZKBitmapButton>(MM_TAB_PROJECTS_ID))
        tab->SetSelected(true);

    const int centred = wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL;
    // Projects.
    wxPanel* panel = MakePanel(MM_PROJECT_PANEL_ID);
    // The variables panel, sizer and row are reassigned for each panel that follows. The lambdas
    // further down capture them by reference, so they build into whichever panel is current when
    // they are called.
    wxSizer* sizer = panel->GetSizer();
    AddLabel(panel, sizer, wxTRANSLATE("Manage Video Project"), wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 20);
    auto* list = new wxListBox(panel, MM_PROJECT_LIST_ID, wxDefaultPosition, wxSize(-1, 200), 0, nullptr, wxLB_SINGLE,
                               wxDefaultValidator, wxT("listBox"));
    sizer->Add(list, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    controls[MM_PROJECT_LIST_ID] = list;
    sizer->AddSpacer(10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND | wxRIGHT, 20);
    // The stretching space takes the free width and pushes the three buttons to the right edge.
    row->AddStretchSpacer(1);
    AddButton(panel, row, wxID_NEW, wxT("btn_addlist.png"), centred | wxRIGHT, 1);
    AddButton(panel, row, MM_RENAME_ID, wxT("btn_addlist.png"), centred | wxRIGHT, 1);
    AddButton(panel, row, wxID_DELETE, wxT("btn_removelist.png"), centred | wxRIGHT, 1);
    AddSeparator(panel);
    AddLabel(panel, sizer, wxTRANSLATE("Share Movie:"), wxLEFT, 20);
    AddButton(panel, sizer, MM_SAVE_MOVIE_ID, wxT("wiz_btn_redeye.png"), wxALIGN_CENTER_HORIZONTAL | wxTOP, 10,
              wxTRANSLATE("Save Movie to PC"));
    AddButton(panel, sizer, MM_EMAIL_ID, wxT("wiz_btn_autoenhance.png"), wxALIGN_CENTER_HORIZONTAL | wxTOP, 10,
              wxTRANSLATE("Email Movie"));
    AddButton(panel, sizer, MM_YOUTUBE_ID, wxT("wiz_btn_redeye.png"), wxALIGN_CENTER_HORIZONTAL | wxTOP, 10,
              wxTRANSLATE("Upload Movie to YouTube"));
    // The panels all go into the same column with proportion 1. A sizer gives no room to hidden
    // windows, so the one panel that is shown gets the whole height under the tabs.
    rightColumn->Add(panel, 1, wxALIGN_CENTER_HORIZONTAL);

    // General settings.
    panel = MakePanel(MM_GENERAL_PANEL_ID);
    sizer = panel->GetSizer();
    AddLabel(panel, sizer, wxTRANSLATE("General Project Settings"), wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 20);
    AddLabel(panel, sizer, wxTRANSLATE("Movie Size:"), wxLEFT, 20);
    auto* sizes = new wxChoice(panel, MM_MOVIE_SIZE_CHOICE_ID, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                               wxDefaultValidator, wxT("choice"));
    // Each size is stored twice: as text for the user and as a MovieSizeData object, so the
    // numbers can be read back without parsing the text. The choice owns these objects and deletes
    // them. A new size needs only a new pair here, but one put in front of 640 x 480 also shifts
    // the selection below.
    const int sizeTable[][2] = {{480, 320}, {640, 480}, {800, 600}, {1920, 1080}};
    for (const auto& size : sizeTable)
        sizes->Append(wxString::Format(wxT("%i x %i"), size[0], size[1]), new MovieSizeData(size[0], size[1]));
    // Counted from 0, entry 1 is 640 x 480.
    sizes->SetSelection(1);
    sizer->Add(sizes, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    controls[MM_MOVIE_SIZE_CHOICE_ID] = sizes;
    sizer->AddSpacer(20);
    row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND | wxRIGHT, 20);
    AddLabel(panel, row, wxTRANSLATE("Movie background color: "), wxALIGN_CENTER_VERTICAL | wxLEFT, 20);
    row->AddStretchSpacer(1);
    auto* picker = new wxColourPickerCtrl(panel, MM_BG_COLOUR_ID, *wxBLACK, wxDefaultPosition, wxDefaultSize,
                                          wxCLRP_DEFAULT_STYLE, wxDefaultValidator, wxT("colourpicker"));
    row->Add(picker);
    controls[MM_BG_COLOUR_ID] = picker;
    AddSeparator(panel);
    auto* music = new wxCheckBox(panel, MM_MUSIC_CHECK_ID, wxT("Music"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, wxT("check"));
    // This grey is fixed and does not come from the skin; the other check boxes use the same value
    // and have to be changed along with it.
    music->SetBackgroundColour(wxColour(215, 215, 215));
    sizer->Add(music, 0, wxLEFT, 20);
    controls[MM_MUSIC_CHECK_ID] = music;
    sizer->AddSpacer(10);
    row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    // Read-only stops typing, while code can still set the text.
    auto* musicFile = new wxTextCtrl(panel, MM_MUSIC_FILE_ID, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxTE_READONLY, wxDefaultValidator, wxT("text"));
    row->Add(musicFile, 1, wxRIGHT, 10);
    controls[MM_MUSIC_FILE_ID] = musicFile;
    AddButton(panel, row, MM_MUSIC_BROWSE_ID, wxT("wiz_btn_rotateleft.png"), 0, 0);
    sizer->AddSpacer(10);
    row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    AddLabel(panel, row, wxTRANSLATE("Volume:"), wxBOTTOM, 5);
    // The value is a label of its own with an id, so it can change without touching the caption in
    // front of it.
    AddLabel(panel, row, wxTRANSLATE("100%"), wxLEFT | wxBOTTOM, 5, MM_VOLUME_LABEL_ID);
    sizer->AddSpacer(5);
    AddSlider(panel, MM_VOLUME_SLIDER_ID, 0, 100);
    AddSeparator(panel);
    AddLabel(panel, sizer, wxTRANSLATE("Text overlay:"), wxLEFT, 20);
    auto* overlay = new wxTextCtrl(panel, MM_OVERLAY_ID, wxEmptyString, wxDefaultPosition, wxSize(-1, 60),
                                   wxTE_MULTILINE | wxTE_NOHIDESEL, wxDefaultValidator, wxT("text"));
    sizer->Add(overlay, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    controls[MM_OVERLAY_ID] = overlay;
    // Adds the two rows of text settings, used for both the movie overlay and the text slide. The
    // caller passes the ids, so each panel has its own set of controls. The face, style and size
    // choices are left empty here, and FillFontChoices fills them later. It appends to the current
    // sizer, so it must be called at the point where the rows should appear.
    auto addAppearance = [&](int face, int style, int size, int alignLeft, int colour, const wxColour& initial) {
        sizer->AddSpacer(10);
        AddLabel(panel, sizer, wxTRANSLATE("Text Appearance:"), wxLEFT, 20);
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
        for (int id : {face, style}) {
            auto* choice = new wxChoice(panel, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                                        wxT("choice"));
            // The face choice stretches and keeps a gap of 10 to its neighbour; the style choice
            // stays at its natural width.
            line->Add(choice, id == face ? 1 : 0, id == face ? wxEXPAND | wxRIGHT : 0, id == face ? 10 : 0);
            controls[id] = choice;
        }
        sizer->AddSpacer(10);
        // The first row already belongs to the sizer, so the pointer can be reused for the second
        // one.
        line = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
        auto* sizeChoice = new wxChoice(panel, size, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                        wxDefaultValidator, wxT("choice"));
        line->Add(sizeChoice, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
        controls[size] = sizeChoice;
        // Only the id for left is passed in; centre and right are the next two numbers. The ids
        // must therefore stay consecutive in this order, for the overlay and for the slide alike.
        AddButton(panel, line, alignLeft, wxT("btn_text_alignleft.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 1);
        AddButton(panel, line, alignLeft + 1, wxT("btn_text_aligncenter.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 1);
        AddButton(panel, line, alignLeft + 2, wxT("btn_text_alignright.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 1);
        auto* textPicker = new wxColourPickerCtrl(panel, colour, initial, wxDefaultPosition, wxDefaultSize,
                                                  wxCLRP_DEFAULT_STYLE, wxDefaultValidator, wxT("colourpicker"));
        line->Add(textPicker, 0, wxLEFT | wxRIGHT, 5);
        controls[colour] = textPicker;
    };
    addAppearance(MM_FONT_FACE_ID, MM_FONT_STYLE_ID, MM_FONT_SIZE_ID, MM_ALIGN_LEFT_ID, MM_TEXT_COLOUR_ID, *wxWHITE);
    rightColumn->Add(panel, 1, wxALIGN_CENTER_HORIZONTAL);

    // Adds a row of caption, number and unit. The number is a separate label with an id, so
    // changing the duration replaces only the digits and leaves the translated words alone.
    auto durationRow = [&](int labelId, const wxChar* initial, const wxString& caption) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
        AddLabel(panel, line, caption, wxBOTTOM, 5);
        // Made with an empty key and labelled afterwards, which keeps the number out of the
        // translation lookup. AddLabel always returns a label, so the result can be used directly.
        AddLabel(panel, line, wxString(), wxLEFT | wxBOTTOM, 5, labelId)->SetLabel(initial);
        AddLabel(panel, line, wxTRANSLATE("sec"), wxLEFT | wxBOTTOM, 5);
    };
    // Transition.
    panel = MakePanel(MM_TRANSITION_PANEL_ID);
    sizer = panel->GetSizer();
    AddLabel(panel, sizer, wxTRANSLATE("Transition Settings"), wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 20);
    AddLabel(panel, sizer, wxTRANSLATE("Transition type:"), wxLEFT, 20);
    auto* kinds = new wxListBox(panel, MM_TRANSITION_TYPE_ID, wxDefaultPosition, wxSize(-1, 250), 0, nullptr, 0,
                                wxDefaultValidator, wxT("listBox"));
    // No client data is attached, so apart from its text an entry has only its position, from 0
    // for the simple cut to 7 for "Wipe out". Moving or inserting an entry changes those numbers.
    for (const wxChar* kind : {wxT("None (simple cut)"), wxT("Fade"), wxT("Dissolve"), wxT("Checkers"), wxT("Push in"),
                               wxT("Push out"), wxT("Wipe in"), wxT("Wipe out")})
        kinds->Append(kind);
    sizer->Add(kinds, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    controls[MM_TRANSITION_TYPE_ID] = kinds;
    sizer->AddSpacer(10);
    durationRow(MM_TRANSITION_LABEL_ID, wxT("0"), wxTRANSLATE("Duration:"));
    sizer->AddSpacer(10);
    AddSlider(panel, MM_TRANSITION_DURATION_ID, 1, 20);
    rightColumn->Add(panel, 1, wxALIGN_CENTER_HORIZONTAL);

    // Photo.
    panel = MakePanel(MM_PHOTO_PANEL_ID);
    sizer = panel->GetSizer();
    AddLabel(panel, sizer, wxTRANSLATE("Photo Settings"), wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 20);
    row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    AddLabel(panel, row, wxTRANSLATE("Photo File: "), wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    AddLabel(panel, row, wxTRANSLATE("SUPER_FILE.JPG"), wxALIGN_CENTER_VERTICAL, 10, MM_PHOTO_FILE_ID);
    AddSeparator(panel);
    durationRow(MM_PHOTO_DURATION_LABEL_ID, wxT("10"), wxTRANSLATE("Duration: "));
    sizer->AddSpacer(5);
    AddSlider(panel, MM_PHOTO_DURATION_ID, 1, 20);
    AddSeparator(panel);
    // Adds a row with the scale in percent on the left and the "Scale to fit" box on the right,
    // then a space. The slider is not part of it, so the caller adds one straight afterwards to
    // place it beneath the row.
    auto scaleRow = [&](int labelId, const wxChar* initial, int fitId) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
        AddLabel(panel, line, wxTRANSLATE("Scale: "), wxALIGN_BOTTOM | wxBOTTOM, 5);
        AddLabel(panel, line, wxString(), wxALIGN_BOTTOM | wxLEFT | wxBOTTOM, 5, labelId)->SetLabel(initial);
        line->AddStretchSpacer(1);
        auto* fit = new wxCheckBox(panel, fitId, wxT("Scale to fit"), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, wxT("check"));
        fit->SetBackgroundColour(wxColour(215, 215, 215));
        line->Add(fit, 0, wxBOTTOM, 5);
        controls[fitId] = fit;
        sizer->AddSpacer(10);
    };
    scaleRow(MM_PHOTO_SCALE_LABEL_ID, wxT("36%"), MM_PHOTO_FIT_ID);
    AddSlider(panel, MM_PHOTO_SCALE_ID, 1, 100);
    AddSeparator(panel);
    // The entries get their positions from the order of the list, and the first one is selected.
    // The position is the only number an entry has, so new effects belong at the end.
    auto effectChoice = [&](int id, std::initializer_list<const wxChar*> entries) {
        AddLabel(panel, sizer, wxTRANSLATE("Effect:"), wxLEFT, 20);
        sizer->AddSpacer(6);
        auto* choice = new wxChoice(panel, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                                    wxT("choice"));
        for (const wxChar* entry : entries)
            choice->Append(entry);
        choice->SetSelection(0);
        sizer->Add(choice, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
        controls[id] = choice;
    };
    effectChoice(MM_PHOTO_EFFECT_ID, {wxT("None"), wxT("Yess")});
    rightColumn->Add(panel, 1, wxALIGN_CENTER_HORIZONTAL);

    // Video clip.
    panel = MakePanel(MM_VIDEO_PANEL_ID);
    sizer = panel->GetSizer();
    AddLabel(panel, sizer, wxTRANSLATE("Video Clip Settings"), wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 20);
    row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    AddLabel(panel, row, wxTRANSLATE("Video File: "), wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    AddLabel(panel, row, wxTRANSLATE("CLIP.AVI"), wxALIGN_CENTER_VERTICAL, 10, MM_VIDEO_FILE_ID);
    AddSeparator(panel);
    // Three columns: the IN side, a middle that grows, and the OUT side. The grid fills row by
    // row, so each row has to supply three cells, and the middle one is always a spacer. Labels,
    // time fields and reset buttons make three rows, nine cells in all. Leaving out a spacer would
    // shift everything after it by one column.
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    grid->AddGrowableCol(1, 1);
    sizer->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    AddLabel(panel, grid, wxTRANSLATE("IN point"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    grid->AddStretchSpacer(1);
    AddLabel(panel, grid, wxTRANSLATE("OUT point"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    for (int id : {MM_VIDEO_IN_ID, MM_VIDEO_OUT_ID}) {
        auto* span = new wxTimeSpanCtrl(panel, id);
        span->SetBackgroundColour(*wxWHITE);
        span->SetUnits(false, true, true, true);
        // The upper limit is the number of milliseconds in 24 hours, 86,400,000.
        span->SetRange(0, 24LL * 3600 * 1000);
        grid->Add(span, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 4);
        controls[id] = span;
        // Only the IN field is followed by the spacer: it fills the middle cell, and the OUT field
        // then ends the row.
        if (id == MM_VIDEO_IN_ID)
            grid->AddStretchSpacer(1);
    }
    AddButton(panel, grid, MM_VIDEO_RESET_IN_ID, wxT("wiz_btn_bottom.png"), wxALIGN_CENTER_VERTICAL, 0,
              wxTRANSLATE("Reset"));
    grid->AddStretchSpacer(1);
    AddButton(panel, grid, MM_VIDEO_RESET_OUT_ID, wxT("wiz_btn_bottom.png"), wxALIGN_CENTER_VERTICAL, 0,
              wxTRANSLATE("Reset"));
    AddSeparator(panel);
    scaleRow(MM_VIDEO_SCALE_LABEL_ID, wxT("63%"), MM_VIDEO_FIT_ID);
    AddSlider(panel, MM_VIDEO_SCALE_ID, 0, 100);
    AddSeparator(panel);
    auto* keep = new wxCheckBox(panel, MM_VIDEO_KEEP_SOUND_ID, wxT("Keep original sound on video"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, wxT("check"));
    keep->SetBackgroundColour(wxColour(215, 215, 215));
    sizer->Add(keep, 0, wxLEFT | wxBOTTOM, 10);
    controls[MM_VIDEO_KEEP_SOUND_ID] = keep;
    row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    AddLabel(panel, row, wxTRANSLATE("Volume:"), wxBOTTOM, 5);
    // As in durationRow, the value is set after creation so that it is not looked up as a
    // translation.
    AddLabel(panel, row, wxString(), wxLEFT | wxBOTTOM, 5, MM_VIDEO_VOLUME_LABEL_ID)->SetLabel(wxT("50%"));
    sizer->AddSpacer(5);
    // The clip's volume is kept in percent: the slider shows it as it is.
    AddSlider(panel, MM_VIDEO_VOLUME_ID, 0, 100);
    AddSeparator(panel);
    // A new clip has no effect (0), and the movie shows none: the list says so. 1 keeps its meaning, and
    // black and white, which was 0 as well, has a number of its own.
    effectChoice(MM_VIDEO_EFFECT_ID, {wxT("None"), wxT("Color & Sound"), wxT("Black & White")});
    rightColumn->Add(panel, 1, wxALIGN_CENTER_HORIZONTAL);

    // Text slide.
    panel = MakePanel(MM_TEXT_PANEL_ID);
    sizer = panel->GetSizer();
    AddLabel(panel, sizer, wxTRANSLATE("Text Slide Settings"), wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 20);
    AddLabel(panel, sizer, wxTRANSLATE("Text:"), wxLEFT, 20);
    auto* slideText = new wxTextCtrl(panel, MM_SLIDE_TEXT_ID, wxEmptyString, wxDefaultPosition, wxSize(-1, 60),
                                     wxTE_MULTILINE | wxTE_NOHIDESEL, wxDefaultValidator, wxT("text"));
    sizer->Add(slideText, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    controls[MM_SLIDE_TEXT_ID] = slideText;
    // The same rows as for the movie overlay, with the slide's own ids. By now panel and sizer
    // refer to the text slide, so that is where they go.
    addAppearance(MM_SLIDE_FACE_ID, MM_SLIDE_STYLE_ID, MM_SLIDE_SIZE_ID, MM_SLIDE_ALIGN_LEFT_ID, MM_SLIDE_COLOUR_ID,
                  *wxWHITE);
    sizer->AddSpacer(20);
    row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND | wxRIGHT, 20);
    AddLabel(panel, row, wxTRANSLATE("Background color: "), wxALIGN_CENTER_VERTICAL | wxLEFT, 20);
    row->AddStretchSpacer(1);
    auto* slideBack = new wxColourPickerCtrl(panel, MM_SLIDE_BG_COLOUR_ID, *wxBLACK, wxDefaultPosition, wxDefaultSize,
                                             wxCLRP_DEFAULT_STYLE, wxDefaultValidator, wxT("colourpicker"));
    row->Add(slideBack);
    controls[MM_SLIDE_BG_COLOUR_ID] = slideBack;
    sizer->AddSpacer(20);
    durationRow(MM_SLIDE_DURATION_LABEL_ID, wxT("0"), wxTRANSLATE("Duration:"));
    sizer->AddSpacer(10);
    AddSlider(panel, MM_SLIDE_DURATION_ID, 1, 20);
    rightColumn->Add(panel, 1, wxALIGN_CENTER_HORIZONTAL);

    // Hides the settings panels and leaves the project panel visible. The loop relies on the panel
    // ids from general to text being consecutive, and on each having been made by MakePanel,
    // because the entry is used without a test. A new panel id placed inside this range must get
    // its panel before this point.
    for (int id = MM_GENERAL_PANEL_ID; id <= MM_TEXT_PANEL_ID; ++id)
        controls[id]->Hide();

    auto* bottom = new ZKBitmapSizer(wxHORIZONTAL, this, wxT("MovieMakerBottomPanel"));
    frameSizer->Add(bottom, 0, wxEXPAND | wxALL, 0);
    // Pushes the command buttons to the right end of the bar.
    bottom->AddStretchSpacer(1);
    // This id is also used by the button under the project list. Both send the same command, and
    // since this one is made later, the entry in controls refers to it.
    AddButton(this, bottom, wxID_NEW, wxT("wiz_btn_bottom.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 5,
              wxTRANSLATE("New Project"));
    AddButton(this, bottom, wxID_SAVE, wxT("wiz_btn_bottom.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 5,
              wxTRANSLATE("Save Project"));
    AddButton(this, bottom, MM_SHARE_MOVIE_ID, wxT("wiz_btn_bottom.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 5,
              wxTRANSLATE("Share Movie"));
    AddButton(this, bottom, wxID_CANCEL, wxT("wiz_btn_bottom.png"), wxALIGN_CENTER_VERTICAL | wxRIGHT, 5,
              wxTRANSLATE("Close"));
    // Called last, when the controls made above are all registered.
    UpdateCommandStates();
}

// Fills the font choices that BuildLayout left empty, so it has to run after it. The entries are
// appended without clearing, so a second call would list each of them twice.
void MovieMaker::FillFontChoices()
{
    // The system's fonts are listed once and the result serves both face choices.
    const wxArrayString faces = wxFontEnumerator::GetFacenames();
    for (int id : {MM_FONT_FACE_ID, MM_SLIDE_FACE_ID})
        if (auto* choice = Control<wxChoice>(id)) {
            choice->Append(faces);
            // A choice normally asks for the width of its longest entry, and a long font name
            // would widen the whole column. A minimum of 50 lets the row decide the width; -1
            // leaves the height to the control.
            choice->SetMinSize(wxSize(50, -1));
        }
    // The styles take positions 0 to 3 in this order, the same in both choices. Code that works
    // with positions depends on it.
    for (int id : {MM_FONT_STYLE_ID, MM_SLIDE_STYLE_ID})
        if (auto* choice = Control<wxChoice>(id))
            for (const wxChar* style : {wxT("Regular"), wxT("Bold"), wxT("Italic"), wxT("Bold Italic")})
                choice->Append(style);
    // The sizes are text and not evenly spaced: position 3 is 14 and position 5 is 20. The point
    // size has to be read from the text, not worked out from the position.
    for (int id : {MM_FONT_SIZE_ID, MM_SLIDE_SIZE_ID})
        if (auto* choice = Control<wxChoice>(id))
            for (const wxChar* size : {wxT("8"), wxT("10"), wxT("12"), wxT("14"), wxT("16"), wxT("20")})
                choice->Append(size);
}

