/*
 * Converts between the toolkit's strings and outside bytes, and holds small checks and formatters
 * for addresses, locale names, the version and play times. Incoming UTF-8 goes through the decoder
 * in qn rather than the toolkit's; FromTextFileBytes first picks the encoding, by byte order mark
 * and then by whether the bytes are well-formed.
 */
#include "app/common/TextUtils.h"

#include <wx/convauto.h>
#include <wx/regex.h>

#include <cstring>

#include "platform/text/Utf8Decoder.h"

std::string ToNarrowString(const wxString& text) { return text.utf8_string(); }

wxString FromNarrowString(const std::string& text) { return FromUtf8Text(text); }

bool IsValidEmailAddress(const wxString& text)
{
    return text.find(wxT('@')) != wxString::npos && text.find(wxT('.')) != wxString::npos && text.length() > 5;
}

wxString FromUtf8Text(const char* bytes, size_t size)
{
    const std::wstring text = qn::DecodeUtf8(bytes, size);
    return wxString(text.data(), text.size());
}

wxString FromTextFileBytes(const char* bytes, size_t size)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    // A little-endian UTF-32 mark, FF FE 00 00, starts with the UTF-16 one and is caught by the
    // two-byte test; only the big-endian form needs four bytes.
    const bool utf16Or32Mark = size >= 2 && ((at[0] == 0xFE && at[1] == 0xFF) || (at[0] == 0xFF && at[1] == 0xFE)
                                             || (size >= 4 && at[0] == 0 && at[1] == 0 && at[2] == 0xFE && at[3] == 0xFF));
    if (utf16Or32Mark) {
        // The toolkit's UTF-16 and UTF-32 decoders let values through that are no character either.
        wxString text(bytes, wxConvAuto(), size);
        for (wxString::iterator c = text.begin(); c != text.end(); ++c) {
            const wxUint32 code = (*c).GetValue();
            if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                *c = wxUniChar(0xFFFD);
        }
        return text;
    }
    const bool utf8Mark = size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0;
    if (utf8Mark)
        return FromUtf8Text(bytes + 3, size - 3);
    if (qn::IsWellFormedUtf8(bytes, size))
        return FromUtf8Text(bytes, size);
    // Latin-1 gives every byte a character, so this last choice cannot fail: a lone 0xE9 reads as
    // "é".
    return wxString(bytes, wxConvISO8859_1, size);
}

bool IsPlainLocaleName(const wxString& locale)
{
    // The anchors make the whole name count; without them any text containing two letters would
    // pass.
    static const wxRegEx pattern(wxT("^[A-Za-z]{2,3}(_[A-Za-z]{2})?$"), wxRE_EXTENDED);
    return pattern.Matches(locale);
}

wxString GetProgramVersion()
{
    static const char* const majorMinor = "1.6";
    static const char* const build = "79";
    return wxString::Format(wxT("%s.%s"), majorMinor, build);
}

wxString FormatSecondsHMS(long seconds)
{
    // A negative length (an unknown duration) reads as nothing played rather than as "-1:-1:-1".
    if (seconds < 0)
        seconds = 0;
    // 3665 seconds give 1, 61 % 60 = 1 and 5, so "01:01:05".
    return wxString::Format(wxT("%.2li:%.2li:%.2li"), seconds / 3600, seconds / 60 % 60, seconds % 60);
}
