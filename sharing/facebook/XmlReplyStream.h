// Reading one level of an XML reply as it streams through the parser, without building a document:
// each element at that level is handed over with its own text and the texts of the few child elements
// asked for, so a listing of any length costs one reused record, not a tree of nodes.
//
// Texts follow the document reader's rules (sharing/XmlReply.h): an element's text is its first text or
// CDATA child. The parser hands text over line by line and reference by reference; blank pieces (space,
// tab, CR, LF) before a text's first other character are no text, so a text of blanks only is none.
// Comments and processing instructions end a text; references to entities declared in the reply are
// dropped, never expanded. Names are matched as they appear (prefix included, case-sensitive).
//
// A reply ends at its first NUL (what follows must still decode as UTF-8) and is read as UTF-8 whatever
// it declares. No DTD or external entity is ever loaded, and nesting deeper than kMaxXmlReplyDepth is
// refused (a document tree that deep overflows the stack when it is freed).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "sharing/XmlReply.h"

// An element of the level read: its name, its text, and for each asked-for child name whether such a
// child came and the text of the first one.
class XmlReplyElement {
public:
    const std::string& Name() const { return name; }
    const std::string& Text() const { return own.text; }
    bool Has(size_t field) const { return fields[field].present; }
    // Empty without that child.
    const std::string& Field(size_t field) const { return fields[field].text; }

private:
    friend class XmlReplyStreamParser;
    enum class TextState { None, Open, Closed };  // Open: later text still joins the first text
    struct Slot {
        bool present = false;
        TextState state = TextState::None;
        std::string text;
    };
    std::string name;
    Slot own;
    std::vector<Slot> fields;
};

struct XmlReplyLevel {
    int depth = 0;  // 0: the root itself; 1: the root's children
    std::vector<std::string> fields;  // the child names whose texts each element brings
};

// Reads the whole reply. `root` sees the root's name first and may refuse it (the read then stops and
// fails); `element` sees each element of the level when it ends. False for an empty, malformed,
// truncated, refused or too deep reply: elements handed over before the failure must then be dropped.
bool StreamXmlReply(const std::string& bytes, const XmlReplyLevel& level,
    const std::function<bool(const std::string& rootName)>& root,
    const std::function<void(const XmlReplyElement& element)>& element);
