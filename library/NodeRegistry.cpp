#include "library/NodeRegistry.h"

#include <algorithm>
#include <atomic>
#include <curl/curl.h>
#include <wx/intl.h>
#include <wx/xml/xml.h>

#include "library/NodeDB.h"
#include "sharing/NodeInternet.h"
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
    NodeRegistry* self = this;
    currentRegistry.compare_exchange_strong(self, nullptr);
}

NodeRegistry* NodeRegistry::Current() { return currentRegistry; }

int NodeRegistry::KindKey(const VynNode* node)
{
    const uint32_t flags = node->GetTypeFlags();
    if (flags & NODE_DATABASE)
        return 1;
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
    node->SetNodeId(nextId++);
    node->SetNotifyWindow(notifyWindow);
    const int key = KindKey(node);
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
    for (auto& label : labels)
        if (label->node == node)
            label->node = nullptr;
    delete node;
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
    for (VynNode* node : nodes)
        if (node->GetTypeFlags() & mask)
            return node;
    return nullptr;
}

bool NodeRegistry::GetGroupLabel(const VynNode* node, wxString& text) const
{
    text.clear();
    for (const auto& label : labels) {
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
    old.swap(nodes);
    for (auto& label : labels)
        label->node = nullptr;
    for (VynNode* node : old)
        delete node;
}

VynNode* NodeRegistry::CreateNodeForWord(const wxString& word)
{
    const wxString upper = word.Upper();
    VynNode* node = nullptr;
    wxString name;
    if (upper == wxT("DATABASE")) {
        node = new NodeDB();
        name = wxT("My Computer");
    } else if (upper == wxT("FACEBOOK")) {
        node = new NodeFacebook();
        name = wxT("Facebook");
    } else if (upper == wxT("PHOTOBUCKET")) {
        node = new NodePhotoBucket();
        name = wxT("Photobucket");
    } else if (upper == wxT("FLICKR")) {
        node = new NodeFlickr();
        name = wxT("Flickr");
    } else if (upper == wxT("PICASA")) {
        node = new NodePicasa();
        name = wxGetTranslation(wxT("Picasa Web Albums"));
    } else if (upper == wxT("YOUTUBE")) {
        node = new NodeYouTube();
        name = wxT("YouTube");
    } else if (upper == wxT("MYSPACE")) {
        node = new NodeMySpace();
        name = wxT("MySpace");
    } else if (upper == wxT("SHUTTERFLY")) {
        node = new NodeShutterFly();
        name = wxT("Shutterfly");
    } else if (upper == wxT("KODAKGALLERY")) {
        node = new NodeKodakGallery();
        name = wxT("Kodak Gallery");
    } else if (upper == wxT("TINYPIC")) {
        node = new NodeTinyPic();
        name = wxT("TinyPic");
    }
    if (node)
        node->SetName(name);
    return node;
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
            if (node->GetTypeFlags() & NODE_DATABASE)
                node->SetName(wxGetTranslation(wxT("My Computer")));
            AddNode(node);
        }
        return;
    }
    NodeGroupLabel* pending = nullptr;
    for (wxXmlNode* child = section->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE)
            continue;
        const wxString name = child->GetAttribute(wxT("Name"), wxString());
        if (child->GetName() == wxT("Static")) {
            labels.push_back(std::make_unique<NodeGroupLabel>());
            labels.back()->text = name;
            pending = labels.back().get();
        } else if (child->GetName() == wxT("Item")) {
            VynNode* node = CreateNodeForWord(name);
            if (node)
                AddNode(node);
            if (pending) {
                pending->node = node;
                pending = nullptr;
            }
        }
    }
}
