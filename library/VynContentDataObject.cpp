/*
 * Packs media items into one text block for the sender and turns what a drop delivered back into a
 * ContentItemList. AddItem gathers records and refreshes both parts of the payload; GetItems first
 * tries to decode the content part and may otherwise fall back to the plain file names. Both sides
 * share headerPending, which stays true until an item was added or a list was decoded. Escape and
 * SplitFields must remain exact inverses, or Encode and Decode no longer agree.
 */
#include "library/VynContentDataObject.h"

#include "app/common/TextUtils.h"
#include "library/ContentItem.h"
#include "library/ContentItemList.h"
#include "library/NodeRegistry.h"
#include "library/VynNode.h"
#include "platform/text/Utf8Decoder.h"

namespace {

// Works in one pass, so a backslash put in here is not escaped again. The backslash itself must be
// escaped too: C:\new becomes C:\\new, and without that it would come back with a line break after
// the colon.
wxString Escape(const wxString& field)
{
    wxString out;
    for (wxUniChar c : field) {
        if (c == '\\')
            out += wxT("\\\\");
        else if (c == '\t')
            out += wxT("\\t");
        else if (c == '\n')
            out += wxT("\\n");
        else if (c == '\r')
            out += wxT("\\r");
        else
            out += c;
    }
    return out;
}

// Splits one line into fields, undoing Escape.
std::vector<wxString> SplitFields(const wxString& line)
{
    std::vector<wxString> fields(1);
    for (size_t i = 0; i < line.length(); ++i) {
        const wxUniChar c = line[i];
        if (c == '\t') {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < line.length()) {
            // An unknown escape yields the character itself, which is also how a double backslash
            // becomes one. A lone backslash at the end of the line is kept as it is.
            const wxUniChar next = line[++i];
            fields.back() += next == 't' ? wxUniChar('\t') : next == 'n' ? wxUniChar('\n') : next == 'r' ? wxUniChar('\r') : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

wxDataFormat VynContentDataObject::GetContentFormat()
{
    return wxDataFormat(wxT("application/x-vynmanager-content-list"));
}

VynContentDataObject::VynContentDataObject()
    : files(new wxFileDataObject()), content(new wxCustomDataObject(GetContentFormat()))
{
    // Add hands both parts to the composite, which deletes them; files and content are borrowed
    // pointers from here on.
    Add(content, true);
    Add(files);
}

// Defaulted here, where ContentItemList is a complete type, as the unique_ptr needs to delete it.
VynContentDataObject::~VynContentDataObject() = default;

// For id 7 and a photo a;b.jpg with row id 42, the text is the marker line, a line with 7, then
// a;b.jpg, 1, 42 and the mime type joined by tabs.
wxString VynContentDataObject::Encode(long id, const std::vector<ContentRecord>& list)
{
    wxString text = Marker();
    text += wxT("\n");
    text += wxString::Format(wxT("%ld\n"), id);
    for (const ContentRecord& record : list)
        text += Escape(record.path) + wxT("\t") + wxString::Format(wxT("%ld\t%ld\t"), record.mediaType,
                                                                   record.databaseId) +
                Escape(record.mimeType) + wxT("\n");
    return text;
}

bool VynContentDataObject::Decode(const wxString& text, long& id, std::vector<ContentRecord>& list)
{
    list.clear();
    // The 0 turns off wxSplit's own backslash escape, so that backslashes are left for SplitFields
    // to interpret.
    wxArrayString lines = wxSplit(text, wxT('\n'), 0);
    if (lines.empty() || lines[0] != Marker())
        return false;
    if (lines.size() < 2 || !lines[1].ToLong(&id))
        id = -1;
    for (size_t i = 2; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        const std::vector<wxString> fields = SplitFields(lines[i]);
        // Path, type and row id must be present: a short line or one with a bad type is dropped
        // and reading goes on. A bad row id becomes -1 and a missing mime type an empty string.
        if (fields.size() < 3)
            continue;
        ContentRecord record;
        record.path = fields[0];
        if (!fields[1].ToLong(&record.mediaType))
            continue;
        if (!fields[2].ToLong(&record.databaseId))
            record.databaseId = -1;
        record.mimeType = fields.size() > 3 ? fields[3] : wxString();
        list.push_back(record);
    }
    return true;
}

void VynContentDataObject::AddItem(ContentItem* item)
{
    if (!item)
        return;
    // The first item added decides the source id of the whole list.
    if (headerPending) {
        sourceId = item->ownerNode ? item->ownerNode->GetNodeId() : -1;
        headerPending = false;
    }
    ContentRecord record;
    record.path = item->path;
    record.mediaType = static_cast<long>(item->MediaType());
    record.databaseId = item->databaseId;
    record.mimeType = item->mimeType;
    records.push_back(record);
    files->AddFile(item->path);
    const std::string encoded = Encode(sourceId, records).utf8_string();
    content->SetData(encoded.size(), encoded.data());
}

wxArrayString VynContentDataObject::GetStrings() const
{
    wxArrayString strings;
    if (headerPending && records.empty())
        return strings;
    strings.Add(Marker());
    strings.Add(wxString::Format(wxT("%ld"), sourceId));
    for (const ContentRecord& record : records)
        strings.Add(wxString::Format(wxT("%s;%ld;%ld;%s"), record.path, record.mediaType, record.databaseId,
                                     record.mimeType));
    return strings;
}

// After a drop the toolkit has filled one of the two parts; the content part wins when it came.
void VynContentDataObject::SyncFromReceived()
{
    if (content->GetSize() == 0)
        return;
    // A list whose paths are no UTF-8 names no file of ours: it is refused, not mended.
    const char* const bytes = static_cast<const char*>(content->GetData());
    if (!qn::IsWellFormedUtf8(bytes, content->GetSize()))
        return;
    const wxString text = FromUtf8Text(bytes, content->GetSize());
    long id = -1;
    std::vector<ContentRecord> decoded;
    // The state changes only after a successful decode, so foreign data leaves the records and
    // headerPending as they were.
    if (Decode(text, id, decoded)) {
        sourceId = id;
        records = decoded;
        headerPending = false;
    }
}

ContentItemList* VynContentDataObject::GetItems(bool makeCopies, bool allowFiles)
{
    parsedList.reset(new ContentItemList());
    SyncFromReceived();
    if (!headerPending)
        return ParseContentList(makeCopies);
    if (!allowFiles)
        return nullptr;
    return ParsePlainFiles();
}

ContentItemList* VynContentDataObject::ParseContentList(bool makeCopies)
{
    NodeRegistry* registry = NodeRegistry::Current();
    VynNode* node = registry ? registry->FindNodeById(static_cast<int32_t>(sourceId)) : nullptr;
    // An unknown source gives an empty list, not null; GetItems returns null just when plain files
    // are not allowed.
    if (!node)
        return parsedList.get();
    parsedList->SetOwnerNode(node);
    // Without copies the list refers to the node's own items, so it must not delete them when it
    // is reset.
    if (!makeCopies)
        parsedList->SetOwnsItems(false);
    for (const ContentRecord& record : records) {
        if (record.mediaType != MEDIA_PHOTO && record.mediaType != MEDIA_VIDEO)
            continue;
        if (!makeCopies) {
            ContentItemList* own = node->GetItemList(static_cast<uint32_t>(record.mediaType));
            ContentItem* item = own ? own->FindByPath(record.path) : nullptr;
            if (item)
                parsedList->AddUnique(item, true);
            continue;
        }
        ContentItem* item = record.mediaType == MEDIA_PHOTO ? static_cast<ContentItem*>(new CIPhoto(record.path))
                                                            : static_cast<ContentItem*>(new CIVideo(record.path));
        item->databaseId = static_cast<int32_t>(record.databaseId);
        item->mimeType = record.mimeType;
        if (!parsedList->AddUnique(item, true))
            delete item;
    }
    return parsedList.get();
}

ContentItemList* VynContentDataObject::ParsePlainFiles()
{
    NodeRegistry* registry = NodeRegistry::Current();
    VynNode* database = registry ? registry->FindDatabaseNode() : nullptr;
    if (!database)
        return parsedList.get();
    parsedList->SetOwnerNode(database);
    const wxArrayString& names = files->GetFilenames();
    for (const wxString& name : names) {
        ContentItem* item = NewItemForFile(name);
        if (!item)
            continue;
        item->externalFile = true;
        // A refused item is in no list, so it is deleted here.
        if (!parsedList->AddUnique(item, true))
            delete item;
    }
    return parsedList.get();
}
