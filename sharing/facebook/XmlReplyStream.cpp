#include "sharing/facebook/XmlReplyStream.h"

#include <expat.h>
#include <wx/string.h>

#include <climits>
#include <cstring>
#include <memory>

#include "platform/text/Utf8Decoder.h"

namespace {

bool BlankOnly(const char* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r')
            return false;
    return true;
}

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

class XmlReplyStreamParser {
public:
    XmlReplyStreamParser(const XmlReplyLevel& level, const std::function<bool(const std::string&)>& root,
        const std::function<void(const XmlReplyElement&)>& element)
        : level(level), root(root), element(element), reported(level.depth + 1)
    {
        record.fields.resize(level.fields.size());
    }

    bool Parse(const std::string& bytes)
    {
        // A reply ends at its first NUL, as it did for the document reader (which took it as a C string).
        const void* nul = std::memchr(bytes.data(), 0, bytes.size());
        const size_t size = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()) : bytes.size();
        if (size == 0)
            return false;
        // Bytes that are no UTF-8 reach the parser as U+FFFD, as they reach the document reader.
        std::string mended;
        const char* text = bytes.data();
        if (!qn::IsWellFormedUtf8(text, size)) {
            mended = qn::MendUtf8(text, size);
            text = mended.data();
        }
        // The reply is UTF-8 whatever its declaration says: it was always decoded as such.
        std::unique_ptr<XML_ParserStruct, ParserFree> owner(XML_ParserCreate("UTF-8"));
        if (!owner)
            return false;
        parser = owner.get();
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Start, &End);
        XML_SetCharacterDataHandler(parser, &Characters);
        XML_SetCdataSectionHandler(parser, &CdataStart, &CdataEnd);
        XML_SetCommentHandler(parser, &Comment);
        XML_SetProcessingInstructionHandler(parser, &Instruction);
        // With a default handler, references to entities the reply declares reach it unexpanded (and are
        // dropped) instead of growing the text; no external entity handler: nothing outside is loaded.
        XML_SetDefaultHandler(parser, &Ignore);
        if (!FeedXmlReply(parser, text, mended.empty() ? size : mended.size()))
            return false;
        return !refused && sawRoot;
    }

private:
    using TextState = XmlReplyElement::TextState;
    using Slot = XmlReplyElement::Slot;

    static XmlReplyStreamParser& Of(void* data) { return *static_cast<XmlReplyStreamParser*>(data); }

    void Refuse()
    {
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }

    // Markup after a text ends it: what follows is another text of the same element.
    void CloseText()
    {
        if (slot && slot->state == TextState::Open)
            slot->state = TextState::Closed;
    }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char**)
    {
        XmlReplyStreamParser& self = Of(data);
        self.CloseText();
        self.slot = nullptr;
        const int depth = ++self.depth;
        if (depth > kMaxXmlReplyDepth)
            return self.Refuse();
        if (depth == 1) {
            self.sawRoot = true;
            if (self.root && !self.root(name))
                return self.Refuse();
        }
        if (depth == self.reported) {
            XmlReplyElement& record = self.record;
            record.name = name;
            record.own.state = TextState::None;
            record.own.text.clear();
            for (Slot& field : record.fields) {
                field.present = false;
                field.state = TextState::None;
                field.text.clear();
            }
            self.slot = &record.own;
        } else if (depth == self.reported + 1) {
            self.field = nullptr;
            const std::vector<std::string>& names = self.level.fields;
            for (size_t i = 0; i < names.size(); ++i) {
                Slot& field = self.record.fields[i];
                if (!field.present && names[i] == name) {
                    field.present = true;
                    self.slot = self.field = &field;
                    break;
                }
            }
        }
    }

    static void XMLCALL End(void* data, const XML_Char*)
    {
        XmlReplyStreamParser& self = Of(data);
        if (self.depth == self.reported && self.element)
            self.element(self.record);
        --self.depth;
        // Back in a read element: a text it had was ended by this child's start, but a first text may
        // still follow.
        if (self.depth == self.reported)
            self.slot = &self.record.own;
        else if (self.depth == self.reported + 1)
            self.slot = self.field;
        else
            self.slot = nullptr;
    }

    static void XMLCALL Characters(void* data, const XML_Char* text, int length)
    {
        Slot* slot = Of(data).slot;
        if (!slot || slot->state == TextState::Closed)
            return;
        if (slot->state == TextState::Open) {
            slot->text.append(text, static_cast<size_t>(length));
        } else if (!BlankOnly(text, length)) {
            slot->text.assign(text, static_cast<size_t>(length));
            slot->state = TextState::Open;
        }
    }

    // A CDATA section is a text of its own even when empty, and every character in it counts.
    static void XMLCALL CdataStart(void* data)
    {
        Slot* slot = Of(data).slot;
        if (!slot)
            return;
        if (slot->state == TextState::None) {
            slot->text.clear();
            slot->state = TextState::Open;
        } else {
            slot->state = TextState::Closed;
        }
    }

    static void XMLCALL CdataEnd(void* data) { Of(data).CloseText(); }
    static void XMLCALL Comment(void* data, const XML_Char*) { Of(data).CloseText(); }
    static void XMLCALL Instruction(void* data, const XML_Char*, const XML_Char*) { Of(data).CloseText(); }
    static void XMLCALL Ignore(void*, const XML_Char*, int) {}

    const XmlReplyLevel& level;
    const std::function<bool(const std::string&)>& root;
    const std::function<void(const XmlReplyElement&)>& element;
    const int reported;
    XML_Parser parser = nullptr;
    XmlReplyElement record;
    Slot* slot = nullptr;  // where the innermost open element's text goes; none when it is not read
    Slot* field = nullptr;  // the open child of the element read, when it is asked for
    int depth = 0;
    bool sawRoot = false;
    bool refused = false;
};

bool StreamXmlReply(const std::string& bytes, const XmlReplyLevel& level,
    const std::function<bool(const std::string& rootName)>& root,
    const std::function<void(const XmlReplyElement& element)>& element)
{
    return XmlReplyStreamParser(level, root, element).Parse(bytes);
}
