/*
 * Splits a multipart/form-data body into its parts. A caller takes the boundary from the
 * Content-Type value with MultipartBoundary, passes it to ParseMultipartForm and looks parts up
 * with FindPart. HeaderParameter serves both the boundary and the part headers.
 */
#include "tests/peers/MultipartForm.h"

#include <strings.h>

namespace {

// The value of a parameter of a header value ("form-data; name="x"; filename="y""), unquoted.
bool HeaderParameter(const std::string& value, const std::string& name, std::string& out)
{
    size_t at = 0;
    // Parameters follow a semicolon, so the leading "form-data" is passed over.
    while ((at = value.find(';', at)) != std::string::npos) {
        ++at;
        while (at < value.size() && value[at] == ' ')
            ++at;
        // Including "=" in the comparison keeps a name from matching a longer one that starts with
        // it. At the end of the value the comparison meets the terminating NUL and fails.
        if (strncasecmp(value.c_str() + at, (name + "=").c_str(), name.size() + 1) != 0)
            continue;
        at += name.size() + 1;
        if (at < value.size() && value[at] == '"') {
            size_t end = value.find('"', at + 1);
            if (end == std::string::npos)
                return false;
            out = value.substr(at + 1, end - at - 1);
        } else {
            size_t end = value.find(';', at);
            out = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
        }
        return true;
    }
    return false;
}

}  // namespace

std::string MultipartBoundary(const std::string& contentType)
{
    std::string boundary;
    // The result can be ignored because boundary stays empty when nothing is found, and
    // ParseMultipartForm then returns no parts.
    HeaderParameter(contentType, "boundary", boundary);
    return boundary;
}

std::vector<MultipartPart> ParseMultipartForm(const std::string& body, const std::string& boundary)
{
    std::vector<MultipartPart> parts;
    if (boundary.empty())
        return parts;
    const std::string delimiter = "--" + boundary;
    size_t at = body.find(delimiter);
    if (at == std::string::npos)
        return {};
    for (;;) {
        // Each round starts with at on a delimiter. After it, "--" closes the form and CRLF opens
        // a part; anything else discards the parts read so far too.
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0)
            return parts;
        if (body.compare(at, 2, "\r\n") != 0)
            return {};
        at += 2;
        size_t headerEnd = body.find("\r\n\r\n", at);
        if (headerEnd == std::string::npos)
            return {};
        MultipartPart part;
        // Puts back the CRLF cut off with the blank line, so the search for a line end below
        // succeeds for the last header as well.
        std::string headers = body.substr(at, headerEnd - at) + "\r\n";
        for (size_t line = 0; line < headers.size();) {
            size_t end = headers.find("\r\n", line);
            std::string text = headers.substr(line, end - line);
            size_t colon = text.find(':');
            if (colon != std::string::npos) {
                std::string key = text.substr(0, colon);
                std::string value = text.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                if (strcasecmp(key.c_str(), "Content-Disposition") == 0) {
                    HeaderParameter(value, "name", part.name);
                    // Tells an empty file name apart from a missing one.
                    part.hasFileName = HeaderParameter(value, "filename", part.fileName);
                } else if (strcasecmp(key.c_str(), "Content-Type") == 0) {
                    part.contentType = value;
                }
            }
            line = end + 2;
        }
        size_t dataStart = headerEnd + 4;
        // The CRLF before a delimiter belongs to the delimiter, so it is left out of the data,
        // while line breaks inside the data are kept.
        size_t next = body.find("\r\n" + delimiter, dataStart);
        if (next == std::string::npos)
            return {};
        part.data = body.substr(dataStart, next - dataStart);
        parts.push_back(std::move(part));
        // Skips that CRLF: with next at 100, the delimiter starts at 102.
        at = next + 2;
    }
}

// The pointer refers into the caller's vector and is valid while that vector lives unchanged.
const MultipartPart* FindPart(const std::vector<MultipartPart>& parts, const std::string& name)
{
    for (const auto& part : parts)
        if (part.name == name)
            return &part;
    return nullptr;
}
