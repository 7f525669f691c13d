// libFuzzer target: any bytes as one of the XML files the program reads from the user's folders or its
// own: the skin Controls.xml, a scrapbook project, the sticker templates, the stories and diaries with a
// page's rich-text field file, the gift catalogue, or any file through the bounded loader with a small
// bound. The first byte chooses the reader. Nothing may crash or assert, no document deeper than the
// loader's bound is ever built, a refused file is said why, a scrapbook or story file read is saved and
// reads back, every sticker stock answers its sizes, every diary's dates are in order and whatever the
// catalogue lists can be selected.
#include <sys/stat.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/xml/xml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/common/BoundedXmlLoad.h"
#include "projects/GiftCatalog.h"
#include "projects/ScrapBookFile.h"
#include "projects/StickerTemplate.h"
#include "projects/StoryPageFields.h"
#include "projects/StoryProject.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tests/fuzz/WxFuzzToolkit.h"
#include "tests/fuzz/textreaders/FuzzChecks.h"
#include "ui/SkinDocument.h"

namespace {

// The scratch folder, with a folder beside the project for its saved copy.
const std::string& Folder()
{
    // The static's initialiser runs once per process. That matters because mkdir reports an
    // existing folder as an error, so a second pass would end in Fail.
    static const std::string folder = [] {
        const std::string saved = FuzzScratchFolder() + "/saved";
        if (mkdir(saved.c_str(), 0700) != 0)
            Fail("no folder for the saved project");
        return FuzzScratchFolder();
    }();
    return folder;
}

// Passes the path from WriteFuzzFile on as a wxString, the form the readers take. An input with
// the same name as an earlier one takes its place.
wxString WriteFile(const std::string& name, const uint8_t* data, size_t size)
{
    return wxString::FromUTF8(WriteFuzzFile(name, data, size));
}

// Element nesting of a tree, walked without recursion.
int TreeDepth(const wxXmlNode* root)
{
    // The explicit stack holds each node still to visit with its depth, so even a tree far beyond
    // the bound is measured instead of exhausting the call stack. A null root gives 0 and a lone
    // root 1. Text and comments add nothing: a root holding b with text, and c holding d, gives 3.
    int deepest = 0;
    std::vector<std::pair<const wxXmlNode*, int>> pending;
    if (root)
        pending.push_back({root, 1});
    while (!pending.empty()) {
        // Taken by value, since pop_back would leave a reference into the vector dangling.
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > deepest)
            deepest = depth;
        for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext())
            if (child->GetType() == wxXML_ELEMENT_NODE)
                pending.push_back({child, depth + 1});
    }
    return deepest;
}

void ReadSkin(const uint8_t* data, size_t size)
{
    SkinDocument skin;
    // A refused file ends the case here; all later calls count on a root being present.
    if (!skin.LoadFrom(WriteFile("Controls.xml", data, size)))
        return;
    if (TreeDepth(skin.GetRoot()) > kMaxXmlDepth)
        Fail("a skin deeper than the loader's bound");
    int sections = 0;
    // At most 16 sections with 16 keys each, so that an input with very many siblings stays quick.
    // The loops do not look at the node type, so a comment or text node counts towards the 16 and
    // its name is asked for too.
    for (const wxXmlNode* section = skin.GetRoot()->GetChildren(); section && sections < 16;
         section = section->GetNext(), ++sections) {
        const wxString name = section->GetName();
        int keys = 0;
        for (const wxXmlNode* key = section->GetChildren(); key && keys < 16; key = key->GetNext(), ++keys) {
            const wxString keyName = key->GetName();
            // The results are dropped on purpose: these getters only have to survive whatever
            // names and values the file holds.
            skin.GetColour(name, keyName);
            skin.GetSize(name, keyName);
            skin.GetMinSize(name, keyName);
            skin.GetInt(name, keyName);
            wxString text, fontKey;
            int flags = 0, margin = 0;
            skin.GetTitle(name, keyName, text, flags, margin, fontKey);
            SkinFontSpec spec;
            skin.ReadFont(section, keyName, spec);
            // GetTitle may have filled fontKey above, so the font lookup runs with a key that came
            // out of the file itself.
            if (!fontKey.empty())
                skin.GetFont(name, keyName, fontKey, spec);
            GraphicSet set;
            GraphicSetMargins margins;
            skin.ReadGraphicSet(name, keyName, set, &margins);
            SkinDocument::ReadButtonMargins(key);
        }
        wxString graphic;
        int verticalMargin = 0, leftMargin = 0;
        SkinFontSpec spec;
        skin.ReadStatusBar(name, graphic, verticalMargin, leftMargin, spec);
    }
    wxArrayString effects;
    skin.GetEditEffects(effects);
}

void ReadScrapBook(const uint8_t* data, size_t size)
{
    // The returned path is not needed: the reader is given the folder and finds the file itself,
    // so the name written here has to be the one it looks for.
    WriteFile("Scrapbook.xml", data, size);
    ScrapBookFileState state;
    std::unique_ptr<wxXmlNode> root(ReadScrapBookFile(wxString::FromUTF8(Folder()), &state));
    // Fails in both directions: a root with any state other than Read, and the state Read without
    // a root.
    if ((state == ScrapBookFileState::Read) != (root != nullptr))
        Fail("a scrapbook state that does not match its root");
    if (!root)
        return;
    if (TreeDepth(root.get()) > kMaxXmlDepth)
        Fail("a scrapbook deeper than the loader's bound");
    // Saved to a second folder, so that reading back cannot simply find the input file again.
    const wxString saved = wxString::FromUTF8(Folder() + "/saved");
    if (!WriteScrapBookFile(saved, root.get()))
        Fail("a scrapbook that was read cannot be saved");
    std::unique_ptr<wxXmlNode> reread(ReadScrapBookFile(saved, &state));
    if (!reread)
        Fail("a saved scrapbook does not read back");
    if (reread->GetName() != root->GetName())
        Fail("a saved scrapbook reads back with another root");
}

void ReadStickers(const uint8_t* data, size_t size)
{
    for (const NamedStickerTemplate& entry : ReadStickerTemplates(WriteFile("Stickers.xml", data, size))) {
        // Kept signed, so that a count gone below zero shows as such instead of as a huge number.
        const int32_t count = entry.stock.LabelCount();
        if (count < 0)
            Fail("a negative label count");
        if (entry.stock.IsUsable() && count == 0)
            Fail("a usable stock without a label");
    }
}

// A story file's projects of both kinds, their pages and a diary's dates; then saved and read again.
void ReadStories(const uint8_t* data, size_t size)
{
    const wxString path = WriteFile("Stories.xml", data, size);
    StoryProject stories(path);
    const wxXmlNode* root = stories.GetDocument().GetRoot();
    // The two sides are equal just when something is wrong: refused yet holding a root, or not
    // refused and without one.
    if (stories.IsUnreadable() == (root != nullptr))
        Fail("a story file both read and refused, or neither");
    if (!root)
        return;
    if (TreeDepth(root) > kMaxXmlDepth)
        Fail("a story file deeper than the loader's bound");
    for (const int type : {STORY_BOOK, STORY_DIARY}) {
        wxArrayString names;
        stories.ListProjects(type, names);
        // Only the first 8 projects of each kind are opened, again to bound the time one input can
        // take.
        for (size_t i = 0; i < names.size() && i < 8; ++i) {
            stories.SetCurrent(names[i], type);
            const int count = stories.GetChapterCount();
            // The bound is inclusive: three chapters give pages 0 to 3, and a project without
            // chapters still has page 0 asked for.
            for (int page = 0; page <= count && page < 16; ++page) {
                stories.GetPageElement(page);
                stories.GetPageId(page);
                stories.GetColour(page);
                stories.GetImage(page);
                stories.GetFrame(page);
            }
            stories.GetLastChapterId();
            wxArrayString labels;
            stories.ListPages(labels);
            // Each label the project lists is looked up again by its text, including duplicate or
            // empty labels the file may hold.
            for (size_t label = 0; label < labels.size() && label < 16; ++label)
                stories.GetChapterIndex(labels[label]);
            const std::vector<wxDateTime>& dates = stories.GetDates();
            // Starts at 1 to compare each date with the one before; an empty or single-entry list
            // passes. Equal neighbours are allowed, as only an earlier date fails.
            for (size_t at = 1; at < dates.size(); ++at)
                if (dates[at].IsEarlierThan(dates[at - 1]))
                    Fail("diary dates out of order");
            // The dates and their ids are parallel lists, so a differing length would pair a date
            // with the wrong id.
            if (stories.GetDateIds().size() != dates.size())
                Fail("diary dates without their ids");
        }
    }
    if (!stories.Save())
        Fail("a story file that was read cannot be saved");
    // Opened at the same path, so it reads what Save wrote. The first project stays alive
    // meanwhile, because root still points into its document for the comparison below.
    StoryProject again(path);
    if (!again.GetDocument().GetRoot() || again.GetDocument().GetRoot()->GetName() != root->GetName())
        Fail("a saved story file does not read back with its root");
}

void ReadStoryField(const uint8_t* data, size_t size)
{
    // The field is read straight from memory. Fuzzer data has no closing zero, so the length must
    // go along with the pointer.
    wxRichTextBuffer buffer;
    if (!LoadStoryFieldText(buffer, reinterpret_cast<const char*>(data), size))
        return;
    // The text is not compared with anything; asking for it makes the buffer go through the
    // content it has just loaded.
    buffer.GetText();
}

// The categories' file up to the first NUL, the products' file after it.
void ReadGiftCatalog(const uint8_t* data, size_t size)
{
    const auto* cut = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    // For the bytes "ab", NUL, "cd" the size is 5 and first is 2, so the products get 5 - 2 - 1 =
    // 2 bytes. The NUL goes to neither file; any later one stays in the products.
    const size_t first = cut ? static_cast<size_t>(cut - data) : size;
    const wxString categories = WriteFile("GiftCategories.xml", data, first);
    // Without a NUL no products file is written and the catalogue gets an empty path for it.
    const wxString products = cut ? WriteFile("Products.xml", cut + 1, size - first - 1) : wxString();
    GiftCatalog catalog(categories, products);
    GiftCategory category;
    int shown = 0;
    // The walk over categories goes on after the selections made inside the loop, so it counts on
    // them leaving its position alone.
    for (bool more = catalog.FirstCategory(category); more && shown < 16; more = catalog.NextCategory(category)) {
        ++shown;
        catalog.SelectCategory(category.name);
        std::vector<wxString> skus;
        GiftProduct product;
        // The SKUs are collected first and selected afterwards, which keeps SelectProduct out of
        // the middle of the FirstProduct and NextProduct walk.
        for (bool next = catalog.FirstProduct(product); next && skus.size() < 16; next = catalog.NextProduct(product))
            skus.push_back(product.mfgSku);
        for (const wxString& sku : skus) {
            if (!catalog.SelectProduct(sku))
                Fail("a listed product that cannot be selected");
            std::vector<GiftVariant> variants;
            GiftVariant variant;
            for (bool next = catalog.FirstVariant(variant); next && variants.size() < 16;
                 next = catalog.NextVariant(variant))
                variants.push_back(variant);
            for (const GiftVariant& listed : variants) {
                // A variant is selected by its size and colour together, exactly as the walk
                // returned them, so even odd or empty values must match themselves.
                if (!catalog.SelectVariant(listed.prodSize, listed.color, 2))
                    Fail("a listed variant that cannot be selected");
                FormatGiftOption(listed.color, listed.addCostColor);
                FormatGiftOption(listed.prodSize, listed.addCostSize);
            }
            FormatGiftPrice(catalog.GetCurrentProduct().basePrice);
        }
    }
}

void LoadBounded(const uint8_t* data, size_t size)
{
    XmlLoadLimits limits;
    // A bound of 8 lets very short inputs cross it; the other limits keep their defaults.
    limits.maxDepth = 8;
    wxXmlDocument document;
    wxString problem;
    const char* text = reinterpret_cast<const char*>(data);
    // Measured on the raw text, apart from the loader, so that its verdict can be checked against
    // both the text and the finished tree.
    const int measured = XmlElementDepth(text, size, limits.maxDepth);
    if (LoadXmlTextBounded(document, text, size, &problem, limits)) {
        if (!document.GetRoot() || !problem.empty())
            Fail("a loaded document without a root, or with a problem");
        if (TreeDepth(document.GetRoot()) > limits.maxDepth || measured > limits.maxDepth)
            Fail("a document deeper than the bound was loaded");
    } else {
        // A refusal must leave no partial tree and must give a reason. The measured depth is not
        // looked at here, since a shallow text can be refused for other faults, such as a missing
        // end tag.
        if (document.GetRoot() || problem.empty())
            Fail("a refused document left behind, or refused without a reason");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The user data and shared folders the makers create lie in the scratch folder.
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        setenv(variable, Folder().c_str(), 1);
    // Comes after the variables are set, so that whatever the toolkit derives from them at start
    // already points into the scratch folder.
    StartToolkitForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The remainder gives every byte value a reader: 3 and 10 both reach LoadBounded, 6 and 13 the
    // gift catalogue. Changing the divisor or the order sends stored inputs to other readers.
    switch (data[0] % 7) {
    case 0: ReadSkin(data + 1, size - 1); break;
    case 1: ReadScrapBook(data + 1, size - 1); break;
    case 2: ReadStickers(data + 1, size - 1); break;
    case 3: LoadBounded(data + 1, size - 1); break;
    case 4: ReadStories(data + 1, size - 1); break;
    case 5: ReadStoryField(data + 1, size - 1); break;
    default: ReadGiftCatalog(data + 1, size - 1); break;
    }
    return 0;
}
