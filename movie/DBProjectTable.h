// The movie projects of the media database: MMProjects holds one row of settings per project, MMFrames
// one row per frame with the item's XML text. A project's row and its frame rows change together.
#pragma once
#include <cstdint>
#include <map>
#include <wx/colour.h>
#include <wx/string.h>
#include "library/DBTable.h"

class MMProject;
class wxSQLite3Statement;

// Project id -> name, in ascending id order.
using ProjectNameMap = std::map<int32_t, wxString>;

class DBProjectTable : public DBTable
{
public:
    explicit DBProjectTable(MediaDatabase* database);
    ~DBProjectTable() override;

    // True when the list query ran (also with no rows).
    bool GetProjects(ProjectNameMap& projects);
    // A new project the caller owns, with its frames in Position order; none on failure, also when not all
    // of its frames could be read.
    MMProject* LoadProject(int32_t id);
    // Writes the settings as a new row and sets the project's id; frames are written by SaveProject.
    bool InsertProject(MMProject* project);
    // Settings and frames in one transaction; false, with nothing written, when the row is gone.
    bool SaveProject(MMProject* project);
    bool RenameProject(MMProject* project, const wxString& name);
    bool DeleteProject(int32_t id);

    // Lower-case colour name when the colour database knows it, else "rgb(r, g, b)".
    static wxString ColourText(const wxColour& colour);

private:
    void BindProjectFields(const MMProject* project, wxSQLite3Statement& statement);
};
