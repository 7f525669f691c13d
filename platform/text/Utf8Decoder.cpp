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

struct Character {
    size_t taken;  // at least one byte
    wchar_t code;  // U+FFFD for a maximal subpart of an ill-formed sequence
    bool wellFormed;
};

Character ReadOne(const unsigned char* at, size_t left)
{
    const unsigned char first = at[0];
    if (first < 0x80)
        return {1, first, true};
    const Lead lead = LeadOf(first);
    if (lead.length == 0 || left < 2 || at[1] < lead.low || at[1] > lead.high)
        return {1, kReplacement, false};
    const unsigned char leadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    wchar_t value = first & leadBits[lead.length];
    value = (value << 6) | (at[1] & 0x3F);
    size_t taken = 2;
    for (; taken < static_cast<size_t>(lead.length); ++taken) {
        if (taken >= left || !IsContinuation(at[taken]))
            return {taken, kReplacement, false};
        value = (value << 6) | (at[taken] & 0x3F);
    }
    return {taken, value, true};
}

// Hands each character to `visit` (its bytes and what they read as) until it returns false; returns
// whether every character was visited.
template <typename Visit>
bool ForEachCharacter(const char* bytes, size_t size, Visit&& visit)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    const auto* const end = at + size;
    while (at < end) {
        const Character character = ReadOne(at, static_cast<size_t>(end - at));
        if (!visit(reinterpret_cast<const char*>(at), character))
            return false;
        at += character.taken;
    }
    return true;
}

}  // namespace

std::wstring DecodeUtf8(const char* bytes, size_t size)
{
    std::wstring text;
    text.reserve(size);
    ForEachCharacter(bytes, size, [&](const char*, const Character& character) {
        text.push_back(character.code);
        return true;
    });
    return text;
}

std::wstring DecodeUtf8KeepingBytes(const char* bytes, size_t size, wchar_t byteBase)
{
    std::wstring text;
    text.reserve(size);
    ForEachCharacter(bytes, size, [&](const char* at, const Character& character) {
        if (character.wellFormed) {
            text.push_back(character.code);
            return true;
        }
        for (size_t i = 0; i < character.taken; ++i)
            text.push_back(byteBase + static_cast<unsigned char>(at[i]));
        return true;
    });
    return text;
}

std::string MendUtf8(const char* bytes, size_t size)
{
    std::string mended;
    mended.reserve(size);
    ForEachCharacter(bytes, size, [&](const char* at, const Character& character) {
        if (character.wellFormed)
            mended.append(at, character.taken);
        else
            mended.append("\xEF\xBF\xBD");
        return true;
    });
    return mended;
}

bool IsWellFormedUtf8(const char* bytes, size_t size)
{
    return ForEachCharacter(bytes, size, [](const char*, const Character& character) { return character.wellFormed; });
}

}  // namespace qn
