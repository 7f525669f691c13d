// Installers carry their signature at their end: the signed bytes, then the signature (DER, over the
// SHA-256 digest of those bytes, by the product's RSA or EC key), its length as 4 bytes little-endian, and
// the 8 bytes "VQSIGN01". The product's public key is a PEM file beside the program.
#pragma once
#include <string>

constexpr char kSignatureMagic[] = "VQSIGN01";
constexpr size_t kSignatureMagicSize = 8;

enum class SignatureCheck { Valid, Unsigned, Invalid, NoKey, Unreadable };

// Checks the open file (read from its start through the descriptor, which is left at an unknown offset).
SignatureCheck VerifyInstallerSignature(int fileDescriptor, const std::string& publicKeyPath);
const char* DescribeSignatureCheck(SignatureCheck check);
