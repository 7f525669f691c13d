// One label stock of the sticker maker, all lengths in thousandths of an inch, and the reading of the
// template file Stickers.xml.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

struct StickerTemplate
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t MarginLeft = 0;
    int32_t MarginTop = 0;
    int32_t SpaceH = 0;
    int32_t SpaceV = 0;
    // The overlay image's file name in the sticker template folder; may be empty.
    wxString Template;

    // Columns x Rows, 0 when either is not positive; never overflows.
    int32_t LabelCount() const;
    // Positive label size and a sheet of at least one label.
    bool IsUsable() const;
};

struct NamedStickerTemplate
{
    wxString name;
    StickerTemplate stock;
};

// Stickers.xml of the template folder: in its language sub-folder when a language folder name is given,
// else directly in it.
wxString StickerTemplateFile(const wxString& templateFolder, const wxString& languageFolder);
// The root's "Sticker" children in file order; a missing or unreadable file gives none.
std::vector<NamedStickerTemplate> ReadStickerTemplates(const wxString& path);
