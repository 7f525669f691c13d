/*
 * Decodes file names with the project's own UTF-8 decoder, leaves encoding to a clone of the
 * toolkit's converter, and installs the pair as wxConvFileName.
 */
#include "app/common/StrictFileNames.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/text/Utf8Decoder.h"

namespace {

constexpr wchar_t kKeptByteBase = 0x100000;

// The toolkit's converter for UTF-8 file names, told apart by what it makes of a byte that is no UTF-8.
bool KeepsBytesAsUtf8(const wxMBConv& conv)
{
    // C3 A9 is U+00E9 and the lone 80 is ill-formed, so a matching converter yields E9 and 100080.
    const wxWCharBuffer probe = conv.cMB2WC("\xC3\xA9\x80");
    return probe.length() == 2 && probe[0] == 0xE9 && probe[1] == kKeptByteBase + 0x80;
}

} // namespace

StrictFileNameConv::StrictFileNameConv(const wxMBConv& encoder) : encoder(encoder.Clone()) {}

size_t StrictFileNameConv::ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const
{
    const bool terminated = srcLen == wxNO_LEN;
    std::wstring text = qn::DecodeUtf8KeepingBytes(src, terminated ? std::strlen(src) : srcLen, kKeptByteBase);
    // The terminator counts in the result: "a" without a length returns 2, with length 1 it
    // returns 1.
    if (terminated)
        text.push_back(L'\0');
    if (!dst)
        return text.size();
    if (dstLen < text.size())
        return wxCONV_FAILED;
    std::copy(text.begin(), text.end(), dst);
    return text.size();
}

size_t StrictFileNameConv::FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen) const
{
    return encoder->FromWChar(dst, dstLen, src, srcLen);
}

void UseStrictFileNames()
{
    if (!wxConvFileName || dynamic_cast<StrictFileNameConv*>(wxConvFileName) || !KeepsBytesAsUtf8(*wxConvFileName))
        return;
    // Static, because the global pointer keeps referring to it; it clones the toolkit's converter
    // before that pointer is replaced.
    static StrictFileNameConv strict(*wxConvFileName);
    wxConvFileName = &strict;
}
