/*
 * Keeps one program-wide set of sharing callbacks, built empty on first use.
 */
#include "projects/MakerSharing.h"

namespace {

MakerSharing& Shared()
{
    static MakerSharing sharing;
    return sharing;
}

}  // namespace

void SetMakerSharing(const MakerSharing& sharing) { Shared() = sharing; }

const MakerSharing& GetMakerSharing() { return Shared(); }
