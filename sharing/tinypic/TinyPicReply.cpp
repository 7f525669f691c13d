/*
 * Takes the session id from the root's second element, leaving the caller's string untouched when
 * it is missing or empty.
 */
#include "sharing/tinypic/TinyPicReply.h"

#include <wx/xml/xml.h>

#include "sharing/XmlReply.h"

bool ReadTinyPicSession(const wxXmlDocument& reply, std::string& session)
{
    const std::string id = ElementText(NextElement(FirstElement(reply.GetRoot()))).utf8_string();
    if (id.empty())
        return false;
    session = id;
    return true;
}
