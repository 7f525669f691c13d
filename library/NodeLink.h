// An item's tie to the source it belongs to. A source taken out of the program (a drive pulled out) while
// something still holds its items stays alive, marked gone, until the last of them lets go; a source
// deleted outright leaves the links that remain empty instead of dangling.
#pragma once
#include <atomic>

class VynNode;

// Shared by a source and every link to it.
class NodeAnchor {
public:
    explicit NodeAnchor(VynNode* owner) : node(owner) {}
    NodeAnchor(const NodeAnchor&) = delete;
    NodeAnchor& operator=(const NodeAnchor&) = delete;

    VynNode* Node() const { return node.load(std::memory_order_acquire); }
    void Hold() { holds.fetch_add(1, std::memory_order_relaxed); }
    void Drop();
    // The source's destructor: links read null from now on; the anchor goes with the last of them.
    void Detach();
    // Hands the source to its links: it is freed (on the GUI thread) once no link holds it, now when
    // none does.
    void Retire();

private:
    ~NodeAnchor() = default;
    void FreeNode();

    std::atomic<VynNode*> node;
    // The source's own hold and one per link.
    std::atomic<int> holds{1};
    std::atomic<bool> retired{false};
};

// Reads like the pointer it replaces (assign a node, compare, call through it).
class NodeLink {
public:
    NodeLink() = default;
    NodeLink(VynNode* node) { Set(node); }  // NOLINT: stands where a plain pointer stood
    NodeLink(const NodeLink& other) : anchor(other.anchor)
    {
        if (anchor)
            anchor->Hold();
    }
    ~NodeLink()
    {
        if (anchor)
            anchor->Drop();
    }
    NodeLink& operator=(VynNode* node)
    {
        Set(node);
        return *this;
    }
    NodeLink& operator=(const NodeLink& other)
    {
        if (other.anchor)
            other.anchor->Hold();
        if (anchor)
            anchor->Drop();
        anchor = other.anchor;
        return *this;
    }

    VynNode* get() const { return anchor ? anchor->Node() : nullptr; }
    operator VynNode*() const { return get(); }  // NOLINT
    VynNode* operator->() const { return get(); }

private:
    void Set(VynNode* node);

    NodeAnchor* anchor = nullptr;
};
