// libFuzzer target: any bytes as Config.txt or camera.txt, decoded as the program decodes them, reviewed,
// and given to the toolkit's configuration reader only when the review lets it. The toolkit must neither
// assert nor build groups deeper than the review said, a mended text needs no more mending, and what the
// toolkit saves (with an entry added) reads back with the entry and needs no mending either.
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/common/ConfigBootstrap.h"
#include "app/common/ConfigTextReview.h"
#include "app/common/TextUtils.h"
#include "tests/fuzz/WxFuzzToolkit.h"
#include "tests/fuzz/textreaders/FuzzChecks.h"

namespace {

// The deepest level of the group tree below the current group; entries count one below their group.
int TreeDepth(wxFileConfig& config, int level, int bound)
{
    if (level > bound)
        Fail("the toolkit built groups deeper than the review said");
    int deepest = level;
    wxString name;
    long cookie = 0;
    for (bool more = config.GetFirstEntry(name, cookie); more; more = config.GetNextEntry(name, cookie)) {
        config.Read(name, wxString());
        deepest = std::max(deepest, level + 1);
    }
    wxArrayString groups;
    for (bool more = config.GetFirstGroup(name, cookie); more; more = config.GetNextGroup(name, cookie))
        groups.Add(name);
    for (const wxString& group : groups) {
        const wxString here = config.GetPath();
        config.SetPath(group);
        deepest = std::max(deepest, TreeDepth(config, level + 1, bound));
        config.SetPath(here);
    }
    return deepest;
}

wxString Saved(wxFileConfig& config)
{
    wxStringOutputStream out;
    if (!config.Save(out, wxConvUTF8))
        Fail("the toolkit could not save a configuration it read");
    return out.GetString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartToolkitForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const wxString text = FromTextFileBytes(bytes, size);
    if (!text.empty() && text.utf8_string().empty())
        Fail("a decoded text that does not encode again");
    const ConfigTextReview review = ReviewConfigText(text);
    if (ConfigNestingDepth(bytes, size) != review.depth)
        Fail("the nesting depth differs from the review's");
    if (review.changes.empty() && review.mended != text)
        Fail("a text changed without a change said");
    if (review.depth > maxConfigNesting)
        return 0;
    const ConfigTextReview again = ReviewConfigText(review.mended);
    if (!again.changes.empty())
        Fail("a mended text that needs mending again");
    if (again.depth > review.depth)
        Fail("mending made the text deeper");

    // A group header and a key name each add their own levels: "[a/b]" with "c/d=" is four deep.
    const int bound = 2 * std::max(review.depth, 1);
    for (const bool expand : {true, false}) {  // Config.txt expands "$VAR", camera.txt takes it literally
        std::unique_ptr<wxFileConfig> config = OpenConfigOnText(review.mended);
        config->SetExpandEnvVars(expand);
        TreeDepth(*config, 0, bound);
        if (!expand)
            continue;
        config->Write(wxT("/Model1/CameraDisplayName"), wxT("Added camera"));
        const wxString saved = Saved(*config);
        const ConfigTextReview savedReview = ReviewConfigText(saved);
        if (!savedReview.changes.empty())
            Fail("the toolkit saved a text that needs mending");
        std::unique_ptr<wxFileConfig> reread = OpenConfigOnText(savedReview.mended);
        if (reread->Read(wxT("/Model1/CameraDisplayName"), wxString()) != wxT("Added camera"))
            Fail("an entry written and saved reads back otherwise");
        TreeDepth(*reread, 0, 2 * std::max(savedReview.depth, 1));
    }
    return 0;
}
