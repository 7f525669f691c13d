// Reads a multipart/form-data body (RFC 7578) the way a service would: the parts in order, each with
// its disposition name, file name, type and bytes. Malformed bodies give no parts.
#pragma once
#include <string>
#include <vector>

struct MultipartPart {
    std::string name;
    std::string fileName;
    bool hasFileName = false;
    std::string contentType;
    std::string data;
};

// The boundary of a Content-Type header value ("multipart/form-data; boundary=..."), empty when missing.
std::string MultipartBoundary(const std::string& contentType);
std::vector<MultipartPart> ParseMultipartForm(const std::string& body, const std::string& boundary);
// The first part of that name, or nullptr.
const MultipartPart* FindPart(const std::vector<MultipartPart>& parts, const std::string& name);
