// Unpredictable bytes from OpenSSL's generator, for nonces and anything a peer must not guess.
#pragma once
#include <cstddef>

// False when the generator cannot deliver (the buffer is then zeroed).
bool FillSecureRandom(unsigned char* buffer, size_t length);
