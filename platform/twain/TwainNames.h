// Readable names of TWAIN triplets, for the logs of the manager and of data sources.
#pragma once
#include <string>

#include "platform/twain/Twain.h"

namespace twain {

// "CONTROL IDENTITY OPENDS"; numbers for names it does not know.
std::string TripletName(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg);

}  // namespace twain
