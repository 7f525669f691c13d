/*
 * Keeps the program's media sources in one list sorted by kind and owns them until they are
 * removed or deleted. CreateNodes reads the skin's section, or a built-in word list, and turns
 * each word into a source through the factory table that RegisterNodeKind fills; AddNode then
 * gives it an id and a place. Factories therefore have to be registered before CreateNodes runs.
 * RemoveNode retires a source that others may still hold, while DeleteAll destroys the sources
 * outright.
 */
#include "library/NodeRegistry.h"

#include <algorithm>
#include <atomic>
#include <curl/curl.h>
#include <wx/intl.h>
#include <wx/xml/xml.h>

#include "library/NodeDB.h"
#include "ui/SkinDocument.h"

namespace {
std::atomic<NodeRegistry*> currentRegistry{nullptr};
}

NodeRegistry::NodeRegistry()
{
    currentRegistry = this;
    curl_global_init(CURL_GLOBAL_ALL);
}

NodeRegistry::~NodeRegistry()
{
    curl_global_cleanup();
    DeleteAll();
    labels.clear();
    // Only this registry's own entry is cleared; one that has published itself since then stays
    // current.
    NodeRegistry* self = this;
    currentRegistry.compare_exchange_strong(self, nullptr);
}

NodeRegistry* NodeRegistry::Current() { return currentRegistry; }

int NodeRegistry::KindKey(const VynNode* node)
{
    const uint32_t flags = node->GetTypeFlags();
    if (flags & NODE_DATABASE)
        return 1;
    // A disc also carries NODE_DISK, so this test must come before the one for drives.
    if (flags & NODE_CD)
        return 3;
    if (flags & NODE_DISK)
        return 2;
    if (flags & NODE_INTERNET)
        return 4;
    return -1;
}

int NodeRegistry::AddNode(VynNode* node)
{
    // Ids only count up and are not given out again, so an old id cannot find a newer source.
    node->SetNodeId(nextId++);
    node->SetNotifyWindow(notifyWindow);
    const int key = KindKey(node);
    // The new source goes before the first one of a higher kind, thus behind its equals: with keys
    // 1, 2, 2, 4 a second-kind source lands at index 3.
    auto position = std::find_if(nodes.begin(), nodes.end(), [key](VynNode* other) { return KindKey(other) > key; });
    position = nodes.insert(position, node);
    return static_cast<int>(position - nodes.begin());
}

void NodeRegistry::RemoveNode(VynNode* node)
{
    auto it = std::find(nodes.begin(), nodes.end(), node);
    if (it == nodes.end())
        return;
    nodes.erase(it);
    // Labels outlive their source, so the pointer is cleared before the source can be freed.
    for (auto& label : labels)
        if (label->node == node)
            label->node = nullptr;
    // Windows, albums and transfer queues may still hold its items: it stays, refusing, until they let go.
    node->Retire();
    node->ReleaseToHolders();
}

bool NodeRegistry::Contains(const VynNode* node) const
{
    return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

VynNode* NodeRegistry::FindNodeById(int32_t id) const
{
    for (VynNode* node : nodes)
        if (node->GetNodeId() == id)
            return node;
    return nullptr;
}

VynNode* NodeRegistry::FindDatabaseNode() const { return FindNodeByType(NODE_DATABASE); }

VynNode* NodeRegistry::FindNodeByType(uint32_t mask) const
{
    // One matching bit is enough and list order decides: NODE_DISK also matches a disc, but drives
    // are found first.
    for (VynNode* node : nodes)
        if (node->GetTypeFlags() & mask)
            return node;
    return nullptr;
}

bool NodeRegistry::GetGroupLabel(const VynNode* node, wxString& text) const
{
    text.clear();
    for (const auto& label : labels) {
        // Labels without a source hold null, so a null argument must not match them.
        if (label->node == node && node) {
            text = label->text;
            return true;
        }
    }
    return false;
}

void NodeRegistry::DeleteAll()
{
    std::vector<VynNode*> old;
    // The list is emptied before the first delete, so a destructor that asks the registry meets no
    // half-deleted sources.
    old.swap(nodes);
    for (auto& label : labels)
        label->node = nullptr;
    for (VynNode* node : old)
        delete node;
}

namespace {

struct NodeKind {
    wxString word;
    NodeRegistry::NodeFactory factory;
};

std::vector<NodeKind>& NodeKinds()
{
    // Built on the first call, so the table exists whichever registration comes first.
    static std::vector<NodeKind> kinds = {{wxT("DATABASE"), [] {
                                               VynNode* node = new NodeDB();
                                               node->SetName(wxTRANSLATE("My Computer"));
                                               return node;
                                           }}};
    return kinds;
}

}  // namespace

void NodeRegistry::RegisterNodeKind(const wxString& word, NodeFactory factory)
{
    const wxString upper = word.Upper();
    std::vector<NodeKind>& kinds = NodeKinds();
    auto known = std::find_if(kinds.begin(), kinds.end(), [&upper](const NodeKind& kind) { return kind.word == upper; });
    if (known != kinds.end())
        known->factory = std::move(factory);
    else
        kinds.push_back({upper, std::move(factory)});
}

VynNode* NodeRegistry::CreateNodeForWord(const wxString& word)
{
    const wxString upper = word.Upper();
    for (const NodeKind& kind : NodeKinds())
        if (kind.word == upper)
            return kind.factory ? kind.factory() : nullptr;
    return nullptr;
}

void NodeRegistry::CreateNodes()
{
    DeleteAll();
    SkinDocument* skin = GetSkinDocument();
    wxXmlNode* section = skin ? skin->FindElement(wxT("Nodes")) : nullptr;
    if (!section) {
        const wxChar* words[] = {wxT("DATABASE"), wxT("FACEBOOK"), wxT("PHOTOBUCKET"), wxT("FLICKR"), wxT("PICASA"),
                                 wxT("YOUTUBE"), wxT("MYSPACE"), wxT("SHUTTERFLY"), wxT("KODAKGALLERY")};
        for (const wxChar* word : words) {
            VynNode* node = CreateNodeForWord(word);
            if (!node)
                continue;
            // wxTRANSLATE in the factory only marks the text for translation; the translated name
            // is set here.
            if (node->GetTypeFlags() & NODE_DATABASE)
                node->SetName(wxGetTranslation(wxTRANSLATE("My Computer")));
            AddNode(node);
        }
        return;
    }
    // The label waiting for its source. With a Static followed by two Items, only the first Item
    // gets it; a second Static in a row replaces the waiting one.
    NodeGroupLabel* pending = nullptr;
    for (wxXmlNode* child = section->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString name = child->GetAttribute(wxT("Name"), wxString());
        if (child->GetName() == wxT("Static")) {
            labels.push_back(std::make_unique<NodeGroupLabel>());
            labels.back()->text = name;
            // The label is a heap object of its own, so this pointer stays valid when the vector
            // grows.
            pending = labels.back().get();
        } else if (child->GetName() == wxT("Item")) {
            VynNode* node = CreateNodeForWord(name);
            if (node)
                AddNode(node);
            if (pending) {
                // An unknown word uses up the label too, with a null source, so it cannot slide on
                // to the next Item.
                pending->node = node;
                pending = nullptr;
            }
        }
    }
}
