/*
 * Turns the three numbers of a TWAIN triplet into one line of text for logs. Two lookups return a
 * string literal for a value they list and null for any other, and TripletName puts a prefix and
 * the number in place of a null.
 */
#include "platform/twain/TwainNames.h"

namespace twain {
namespace {

const char* DatName(TW_UINT16 dat) {
  switch (dat) {
    case DAT_CAPABILITY: return "CAPABILITY";
    case DAT_EVENT: return "EVENT";
    case DAT_IDENTITY: return "IDENTITY";
    case DAT_PARENT: return "PARENT";
    case DAT_PENDINGXFERS: return "PENDINGXFERS";
    case DAT_STATUS: return "STATUS";
    case DAT_USERINTERFACE: return "USERINTERFACE";
    case DAT_IMAGENATIVEXFER: return "IMAGENATIVEXFER";
    default: return nullptr;
  }
}

const char* MsgName(TW_UINT16 msg) {
  switch (msg) {
    case MSG_GET: return "GET";
    case MSG_GETFIRST: return "GETFIRST";
    case MSG_GETNEXT: return "GETNEXT";
    case MSG_GETDEFAULT: return "GETDEFAULT";
    case MSG_SET: return "SET";
    case MSG_OPENDSM: return "OPENDSM";
    case MSG_CLOSEDSM: return "CLOSEDSM";
    case MSG_OPENDS: return "OPENDS";
    case MSG_CLOSEDS: return "CLOSEDS";
    case MSG_ENABLEDS: return "ENABLEDS";
    case MSG_DISABLEDS: return "DISABLEDS";
    case MSG_PROCESSEVENT: return "PROCESSEVENT";
    case MSG_ENDXFER: return "ENDXFER";
    default: return nullptr;
  }
}

}  // namespace

std::string TripletName(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg) {
  // Unlisted numbers are printed in decimal, although the constants are written in hexadecimal:
  // DG_AUDIO with DAT_IMAGEINFO (0x0101) and MSG_GETCURRENT gives "DG4 DAT257 MSG2".
  std::string s = dg == DG_CONTROL ? "CONTROL" : dg == DG_IMAGE ? "IMAGE" : "DG" + std::to_string(dg);
  const char* d = DatName(dat);
  const char* m = MsgName(msg);
  s += ' ';
  s += d ? d : "DAT" + std::to_string(dat);
  s += ' ';
  s += m ? m : "MSG" + std::to_string(msg);
  return s;
}

}  // namespace twain
