// The drag-and-drop payload of media items between the program's windows. The content list (a marker,
// the source id and one record per item) travels in a format of its own with an unambiguous encoding, so
// that paths holding ";" or line breaks survive; beside it the items' paths travel as an ordinary file
// list, which is also what files dragged from the desktop arrive as.
#pragma once
#include <memory>
#include <vector>
#include <wx/arrstr.h>
#include <wx/dataobj.h>

class ContentItem;
class ContentItemList;

struct ContentRecord {
    wxString path;
    long mediaType = 0;
    long databaseId = -1;
    wxString mimeType;
};

class VynContentDataObject : public wxDataObjectComposite {
public:
    VynContentDataObject();
    ~VynContentDataObject() override;

    void AddItem(ContentItem* item);
    // The list stays owned by the payload and is replaced by the next call; none when plain files arrived
    // and allowFiles is false.
    ContentItemList* GetItems(bool makeCopies, bool allowFiles);

    // The content list as strings: "<ContentList>", the source id, then one "path;type;id;mime" record
    // per item (for display and logs; the payload itself is encoded without ambiguity).
    wxArrayString GetStrings() const;
    const std::vector<ContentRecord>& GetRecords() const { return records; }
    static wxDataFormat GetContentFormat();
    static const wxChar* Marker() { return wxT("<ContentList>"); }

    // Encoding of the content format: marker, id and records on lines of tab-separated fields, with
    // backslash escapes for backslash, tab and line break.
    static wxString Encode(long sourceId, const std::vector<ContentRecord>& records);
    static bool Decode(const wxString& text, long& sourceId, std::vector<ContentRecord>& records);

private:
    void SyncFromReceived();
    ContentItemList* ParseContentList(bool makeCopies);
    ContentItemList* ParsePlainFiles();

    wxFileDataObject* files;
    wxCustomDataObject* content;
    bool headerPending = true;
    long sourceId = -1;
    std::vector<ContentRecord> records;
    std::unique_ptr<ContentItemList> parsedList;
};
