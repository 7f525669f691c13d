// The single ordered list of media sources of the running program (media database first, then drives,
// CDs and DVDs, then web services), with the group labels the navigation tree shows above some of them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <wx/string.h>

class VynNode;
class wxEvtHandler;

struct NodeGroupLabel {
    wxString text;
    VynNode* node = nullptr;
};

class NodeRegistry {
public:
    // Publishes itself as NodeRegistry::Current and sets up the HTTP client library for the process.
    NodeRegistry();
    ~NodeRegistry();
    NodeRegistry(const NodeRegistry&) = delete;
    NodeRegistry& operator=(const NodeRegistry&) = delete;

    static NodeRegistry* Current();

    // Deletes the sources, then builds the set that the skin's "Nodes" section names (or the default).
    void CreateNodes();
    // Takes ownership; returns the index the source got.
    int AddNode(VynNode* node);
    // The source is retired and freed once nothing holds its items; the caller must not use it after.
    void RemoveNode(VynNode* node);
    bool Contains(const VynNode* node) const;
    size_t GetCount() const { return nodes.size(); }
    VynNode* GetNode(size_t index) const { return nodes[index]; }
    VynNode* FindNodeById(int32_t id) const;
    VynNode* FindDatabaseNode() const;
    VynNode* FindNodeByType(uint32_t mask) const;
    bool GetGroupLabel(const VynNode* node, wxString& text) const;
    void DeleteAll();
    void SetNotifyWindow(wxEvtHandler* window) { notifyWindow = window; }

    // 1 media database, 2 drive, 3 CD or DVD, 4 web service, -1 other.
    static int KindKey(const VynNode* node);
    // Makes a named source of one kind; the caller owns it.
    using NodeFactory = std::function<VynNode*()>;
    // Lets the skin's "Item" elements name a kind by the word (any letter case); a word registered again
    // gets the new factory. The media database is known from the start; the web sources register at
    // start-up, before CreateNodes.
    static void RegisterNodeKind(const wxString& word, NodeFactory factory);
    // A source for a registered word (any letter case), named; none for other words.
    static VynNode* CreateNodeForWord(const wxString& word);

private:
    std::vector<VynNode*> nodes;
    std::vector<std::unique_ptr<NodeGroupLabel>> labels;
    wxEvtHandler* notifyWindow = nullptr;
    int32_t nextId = 0;
};
