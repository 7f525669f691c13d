// The certificates every loopback peer serves, made once per test process with the openssl program in a
// private folder (removed at exit): a test CA with a certificate for 127.0.0.1 and localhost, a
// certificate of that CA for another host, and a foreign CA with its own 127.0.0.1 certificate.
#pragma once
#include <string>

struct PeerCertificate {
    std::string certificateFile;  // PEM
    std::string keyFile;          // PEM
};

class PeerCertificates {
public:
    // Fails the calling test (and returns empty paths) when the openssl program cannot make them.
    static const PeerCertificates& Get();

    std::string caFile;         // the test CA clients are told to trust
    PeerCertificate loopback;   // 127.0.0.1 and localhost, issued by the test CA
    PeerCertificate wrongHost;  // "wrong.example", issued by the test CA
    std::string foreignCaFile;
    PeerCertificate foreign;    // 127.0.0.1, issued by the foreign CA
    std::string folder;
};
