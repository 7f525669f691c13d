// Writes string values into the file-backed registry, the way the product's installer does:
//     registry-set <key> <name> <value> [<name> <value> ...]
#include <cstring>

#include "platform/registry/Registry.h"

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0)
        return 2;
    HKEY key = nullptr;
    if (RegCreateKeyExA(nullptr, argv[1], 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 1;
    for (int i = 2; i + 1 < argc; i += 2) {
        const BYTE* data = reinterpret_cast<const BYTE*>(argv[i + 1]);
        if (RegSetValueExA(key, argv[i], 0, REG_SZ, data, DWORD(std::strlen(argv[i + 1]) + 1)) != ERROR_SUCCESS)
            return 1;
    }
    RegCloseKey(key);
    return 0;
}
