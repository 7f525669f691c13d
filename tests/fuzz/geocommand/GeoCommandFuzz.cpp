// libFuzzer target: any address read as a geotag command gives a position only when it is a real one,
// and never reads outside the text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "photo/GeoCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString address = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    const GeoCommand command = ParseGeoCommand(address);
    if (command.valid && (!command.hasPosition || command.kind == GeoCommand::None ||
                          !IsValidPosition(command.latitude, command.longitude))) {
        std::fprintf(stderr, "a position that is none was taken\n");
        std::abort();
    }
    if (command.kind == GeoCommand::None && command.hasPosition) {
        std::fprintf(stderr, "a position without a command\n");
        std::abort();
    }
    return 0;
}
