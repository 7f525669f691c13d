// Loads its sibling by a Windows-style name, anchored in itself, the way the engines load theirs.
#include "platform/module/DynamicLibrary.h"

QN_EXPORT int QnTestModuleCallPeer(const char* windowsName) {
  HMODULE peer = QnLoadLibrary(windowsName, reinterpret_cast<const void*>(&QnTestModuleCallPeer));
  if (!peer) return -1;
  auto value = reinterpret_cast<int (*)()>(GetProcAddress(peer, "QnTestPeerValue"));
  int result = value ? value() : -2;
  FreeLibrary(peer);
  return result;
}
