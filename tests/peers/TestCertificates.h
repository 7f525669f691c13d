// Certificates for the loopback servers: one certificate authority per test run that the programs under
// test are told to trust, a foreign one they must refuse, and server certificates issued by either for
// chosen host names.
#pragma once
#include <memory>
#include <string>
#include <vector>

struct PemCertificate {
    std::string certificate;
    std::string key;
};

class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const std::string& commonName);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // A server certificate whose subject names are the given host names or IPv4 addresses.
    PemCertificate IssueServerCertificate(const std::vector<std::string>& hostNames) const;
    const std::string& CertificatePem() const { return certificatePem; }
    // Writes the authority's certificate as a PEM file (a CA bundle of one) and returns the path.
    std::string WriteCertificateFile(const std::string& path) const;

private:
    struct Keys;
    std::unique_ptr<Keys> keys;
    std::string certificatePem;
};

// The authority of the run: what "/Network/CABundle" points at in the tests.
const TestCertificateAuthority& TestCa();
// An authority nothing trusts.
const TestCertificateAuthority& ForeignCa();
// The usual server certificate: 127.0.0.1 and localhost, issued by the test CA.
const PemCertificate& LoopbackCertificate();
