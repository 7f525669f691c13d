// The process set-up the library's tests share: the toolkit, the thread registry, a private user data
// folder, a configuration pointing at the generated database template, and recorded database boxes.
#pragma once
#include <atomic>
#include <vector>
#include <wx/string.h>
#include <wx/wxsqlite3.h>

std::vector<wxString> TakeDatabaseMessages();
// The user data folder of this test run (XDG_DATA_HOME/<AppName>).
wxString TestUserDataFolder();
// Deletes the user's Glimmerdex.db with its log files when there is one.
void RemoveUserDatabase();

// Makes SQLite refuse every commit of a connection while the object lives (the commit fails with
// SQLITE_CONSTRAINT and its transaction is rolled back), as a full disk or a failing write would.
class CommitRefusal : public wxSQLite3Hook {
public:
    explicit CommitRefusal(wxSQLite3Database& connection);
    ~CommitRefusal() override;
    bool CommitCallback() override;
    int Refused() const { return refused; }

private:
    wxSQLite3Database& connection;
    std::atomic<int> refused {0};
};
// Processes the events queued to handlers so far.
void DrainEvents();
