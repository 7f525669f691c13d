#include "platform/text/Utf8Decoder.h"

namespace qn {
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence a lead byte starts and the range its second byte must fall in; the bounds on
// the second byte are what rule out overlong forms (E0, F0), surrogates (ED) and code points past U+10FFFF
// (F4). Zero for a byte that starts no sequence (a continuation byte, C0, C1, F5 to FF).
struct Lead {
    int length;
    unsigned char low;
    unsigned char high;
};

Lead LeadOf(unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Reads one character at `at`; returns the bytes it took (at least one) and sets `code` to the code point,
// or to U+FFFD for a maximal subpart of an ill-formed sequence (and `wellFormed` to false).
size_t ReadOne(const unsigned char* at, size_t left, wchar_t& code, bool& wellFormed)
{
    wellFormed = true;
    const unsigned char first = at[0];
    if (first < 0x80) {
        code = first;
        return 1;
    }
    const Lead lead = LeadOf(first);
    code = kReplacement;
    wellFormed = false;
    if (lead.length == 0 || left < 2 || at[1] < lead.low || at[1] > lead.high)
        return 1;
    const unsigned char leadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    wchar_t value = first & leadBits[lead.length];
    value = (value << 6) | (at[1] & 0x3F);
    size_t taken = 2;
    for (; taken < static_cast<size_t>(lead.length); ++taken) {
        if (taken >= left || !IsContinuation(at[taken]))
            return taken;
        value = (value << 6) | (at[taken] & 0x3F);
    }
    code = value;
    wellFormed = true;
    return taken;
}

}  // namespace

std::wstring DecodeUtf8(const char* bytes, size_t size)
{
    std::wstring text;
    text.reserve(size);
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    size_t left = size;
    while (left > 0) {
        wchar_t code;
        bool wellFormed;
        const size_t taken = ReadOne(at, left, code, wellFormed);
        text.push_back(code);
        at += taken;
        left -= taken;
    }
    return text;
}

std::string MendUtf8(const char* bytes, size_t size)
{
    std::string mended;
    mended.reserve(size);
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    size_t left = size;
    while (left > 0) {
        wchar_t code;
        bool wellFormed;
        const size_t taken = ReadOne(at, left, code, wellFormed);
        if (wellFormed)
            mended.append(reinterpret_cast<const char*>(at), taken);
        else
            mended.append("\xEF\xBF\xBD");
        at += taken;
        left -= taken;
    }
    return mended;
}

bool IsWellFormedUtf8(const char* bytes, size_t size)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    size_t left = size;
    while (left > 0) {
        wchar_t code;
        bool wellFormed;
        const size_t taken = ReadOne(at, left, code, wellFormed);
        if (!wellFormed)
            return false;
        at += taken;
        left -= taken;
    }
    return true;
}

}  // namespace qn
