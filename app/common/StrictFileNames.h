// File names as the system hands them over (a card's folders, a dropped file) decoded strictly. The
// toolkit's file-name converter keeps each byte that is no UTF-8 as U+100000 + the byte, so that the name
// leads back to the file, but its decoder first takes some such bytes for characters: past U+10FFFF (a
// name that then cannot be encoded for the library or a request), surrogates, and overlong forms ("/" in
// E0 80 AF, so that "a<E0 80 AF>b.jpg" reads as a file in a folder "a"). This one keeps every byte of an
// ill-formed sequence that way; well-formed names read as before, and names are encoded as before.
#pragma once
#include <memory>
#include <wx/strconv.h>

class StrictFileNameConv : public wxMBConv {
public:
    explicit StrictFileNameConv(const wxMBConv& encoder);

    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen = wxNO_LEN) const override;
    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen = wxNO_LEN) const override;
    wxMBConv* Clone() const override { return new StrictFileNameConv(*encoder); }

private:
    std::unique_ptr<wxMBConv> encoder;  // the toolkit's own, which maps U+100000 + byte back to the byte
};

// Puts the strict converter in the toolkit's place for the process, when file names are UTF-8 (the
// toolkit's converter is its UTF-8 one that keeps bytes); otherwise, and when it is there already, leaves
// things as they are. Called once the toolkit has started.
void UseStrictFileNames();
