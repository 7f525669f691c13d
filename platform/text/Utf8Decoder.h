// UTF-8 from outside the program (service replies, files, drag payloads, device names), checked strictly:
// no overlong forms, no surrogates, nothing past U+10FFFF. Each ill-formed stretch becomes one U+FFFD per
// maximal subpart (the lead byte and the continuation bytes that could still have begun a character), the
// way browsers and most libraries replace them, so the text around it is kept and always encodes again.
#pragma once
#include <cstddef>
#include <string>

namespace qn {

static_assert(sizeof(wchar_t) == 4, "one wchar_t holds one code point");

// Valid UTF-8 comes out exactly as the toolkit's own decoder gives it; a NUL byte is a character like any.
std::wstring DecodeUtf8(const char* bytes, size_t size);
inline std::wstring DecodeUtf8(const std::string& bytes) { return DecodeUtf8(bytes.data(), bytes.size()); }

// For names that must lead back to the same bytes (file names): as DecodeUtf8, but each byte of an
// ill-formed sequence becomes byteBase + the byte instead of U+FFFD (the toolkit's file-name converter maps
// such bytes to U+100000 + byte and back).
std::wstring DecodeUtf8KeepingBytes(const char* bytes, size_t size, wchar_t byteBase);

// The same text as UTF-8 bytes again: well-formed input unchanged, each replaced subpart as EF BF BD. For
// readers that hand the bytes on (an XML parser refuses the whole document for one bad byte).
std::string MendUtf8(const char* bytes, size_t size);

// True when the bytes are well-formed UTF-8 (DecodeUtf8 would replace nothing).
bool IsWellFormedUtf8(const char* bytes, size_t size);

}  // namespace qn
