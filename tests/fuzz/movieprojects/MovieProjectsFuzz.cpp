// libFuzzer target: any bytes as the user's media database, opened as the program opens it (the
// template's upgrade steps run on it when its version differs), then every movie project listed is
// loaded with its frames and the photos and clips they name, saved back and loaded again. Nothing may
// crash or assert, a failed save says why, and a project saved reads back with the same settings and
// the same frames in the same order.
#include <sqlite3.h>
#include <sys/stat.h>
#include <wx/config.h>
#include <wx/gdicmn.h>
#include <wx/memconf.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/common/SpecialFolders.h"
#include "library/MediaDatabase.h"
#include "movie/DBProjectTable.h"
#include "movie/MMContentItems.h"
#include "movie/MMProject.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tests/fuzz/WxFuzzToolkit.h"

namespace {

// A damaged file may list many projects; a few show every path.
constexpr size_t kMaxProjects = 8;

int reportedErrors = 0;

// The template the program ships, made from its schema script in a folder of its own.
void MakeTemplate(const std::string& folder)
{
    std::ifstream schema(VYN_FUZZ_DATABASE_SCHEMA);
    std::stringstream text;
    text << schema.rdbuf();
    if (!schema || text.str().empty())
        Fail("the database schema cannot be read");
    sqlite3* db = nullptr;
    const std::string path = folder + "/Glimmerdex.db";
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, text.str().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail("the database template cannot be made");
    sqlite3_close(db);
}

struct FrameShape {
    int32_t type;
    int32_t duration;
};

struct ProjectShape {
    wxString name;
    int32_t width, height, volume, alignment, fontStyle;
    unsigned long background, text;
    std::vector<FrameShape> frames;
};

ProjectShape ShapeOf(const MMProject& project)
{
    ProjectShape shape{project.Name, project.DimensionX, project.DimensionY, project.MusicVolume,
                       project.TextAligment, project.GetFontStyle(),
                       project.BGColor.IsOk() ? project.BGColor.GetRGB() : ~0ul,
                       project.TextColor.IsOk() ? project.TextColor.GetRGB() : ~0ul, {}};
    for (int i = 0; i < project.frames->GetCount(); ++i) {
        MMContentItemBase* frame = project.frames->Item(i);
        shape.frames.push_back({frame->type, frame->GetDuration()});
    }
    return shape;
}

// Every frame as the strip and the renderer ask it, without drawing.
void ReadFrames(MMProject& project)
{
    for (int i = 0; i < project.frames->GetCount(); ++i) {
        MMContentItemBase* frame = project.frames->Item(i);
        if (!frame)
            Fail("a listed frame that is none");
        if (frame->type < MM_PHOTO || frame->type > MM_TRANSITION)
            Fail("a frame of no kind");
        if (frame->type == MM_VIDEO && frame->GetDuration() < 0)
            Fail("a clip of negative length");
        frame->ToXml();
        frame->GetMediaItemId();
        frame->GetFilePath();
    }
}

void CheckSameShape(const ProjectShape& saved, const ProjectShape& read)
{
    if (saved.name != read.name || saved.width != read.width || saved.height != read.height ||
        saved.volume != read.volume || saved.alignment != read.alignment || saved.fontStyle != read.fontStyle)
        Fail("a saved project reads back with other settings");
    if (saved.background != read.background || saved.text != read.text)
        Fail("a saved project reads back with other colours");
    if (saved.frames.size() != read.frames.size())
        Fail("a saved project reads back with another number of frames");
    for (size_t i = 0; i < saved.frames.size(); ++i) {
        if (saved.frames[i].type != read.frames[i].type)
            Fail("a saved project reads back with its frames in another order");
        if (saved.frames[i].duration != read.frames[i].duration)
            Fail("a saved frame reads back with another length");
    }
}

void ReadAndSave(DBProjectTable& table, int32_t id)
{
    std::unique_ptr<MMProject> project(table.LoadProject(id));
    if (!project)
        return;
    ReadFrames(*project);
    const ProjectShape shape = ShapeOf(*project);
    const int errorsBefore = reportedErrors;
    if (!table.SaveProject(project.get())) {
        if (reportedErrors == errorsBefore)
            Fail("a save failed without saying why");
        return;
    }
    std::unique_ptr<MMProject> again(table.LoadProject(id));
    if (!again)
        Fail("a saved project does not load");
    ReadFrames(*again);
    CheckSameShape(shape, ShapeOf(*again));
}

}  // namespace

// The font library keeps its configuration for the process (a text slide's face is looked up in it).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string& folder = FuzzScratchFolder();
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        setenv(variable, folder.c_str(), 1);
    StartToolkitForFuzzing();
    // Colour names, as a GUI application's start makes them.
    wxInitializeStockLists();
    const std::string program = folder + "/program";
    if (mkdir(program.c_str(), 0700) != 0)
        Fail("no folder for the template");
    MakeTemplate(program);
    auto* config = new wxMemoryConfig();
    config->Write(wxT("/Paths/Database"), wxString::FromUTF8(program));
    wxConfigBase::Set(config);
    SetDatabaseErrorReporter([](const wxString&) { ++reportedErrors; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const wxString path = GetUserDataFolder() + wxT("/Glimmerdex.db");
    RemoveDatabaseFiles(path);
    {
        std::ofstream file(static_cast<const char*>(path.utf8_str()), std::ios::binary);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!file.flush())
            Fail("cannot write the database");
    }
    {
        MediaDatabase database;
        if (!database.Open())
            return 0;
        DBProjectTable table(&database);
        ProjectNameMap projects;
        if (!table.GetProjects(projects))
            return 0;
        size_t read = 0;
        for (const auto& [id, name] : projects) {
            if (++read > kMaxProjects)
                break;
            ReadAndSave(table, id);
        }
    }
    RemoveDatabaseFiles(path);
    return 0;
}
