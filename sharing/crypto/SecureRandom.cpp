/*
 * Fills the buffer from RAND_bytes in pieces that fit its int count; when a later piece fails, the
 * earlier ones are wiped too.
 */
#include "sharing/crypto/SecureRandom.h"

#include <openssl/rand.h>

#include <climits>
#include <cstring>

bool FillSecureRandom(unsigned char* buffer, size_t length)
{
    size_t done = 0;
    while (done < length) {
        size_t take = length - done < INT_MAX ? length - done : INT_MAX;
        if (RAND_bytes(buffer + done, static_cast<int>(take)) != 1) {
            std::memset(buffer, 0, length);
            return false;
        }
        done += take;
    }
    return true;
}
