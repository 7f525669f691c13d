// libFuzzer target: any bytes as the content list a drop hands over (another program may offer data in
// the program's own format). Decoding never fails on a text that starts with the marker, every record
// it gives encodes and decodes again to itself, and its source id survives the trip.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/common/TextUtils.h"
#include "library/VynContentDataObject.h"
#include "tests/fuzz/WxFuzzToolkit.h"
#include "tests/fuzz/textreaders/FuzzChecks.h"

namespace {

bool SameRecords(const std::vector<ContentRecord>& a, const std::vector<ContentRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].mediaType != b[i].mediaType || a[i].databaseId != b[i].databaseId ||
            a[i].mimeType != b[i].mimeType)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartToolkitForFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As the drop target reads the content part.
    const wxString text = FromUtf8Text(reinterpret_cast<const char*>(data), size);
    long id = -1;
    std::vector<ContentRecord> records;
    const bool decoded = VynContentDataObject::Decode(text, id, records);
    if (decoded != text.BeforeFirst(wxT('\n')).IsSameAs(VynContentDataObject::Marker()))
        Fail("a content list taken or refused otherwise than by its marker");
    if (!decoded) {
        if (!records.empty())
            Fail("records from a refused list");
        return 0;
    }
    if (records.size() > static_cast<size_t>(text.Freq(wxT('\n'))) + 1)
        Fail("more records than lines");
    long again = -1;
    std::vector<ContentRecord> reread;
    const wxString encoded = VynContentDataObject::Encode(id, records);
    if (!VynContentDataObject::Decode(wxString::FromUTF8(encoded.utf8_string()), again, reread))
        Fail("an encoded list that does not decode");
    if (again != id || !SameRecords(records, reread))
        Fail("a list that changed on its way through the encoding");
    return 0;
}
