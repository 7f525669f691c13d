/*
 * Builds throwaway P-256 keys and X.509 certificates in memory with OpenSSL and hands them out as
 * PEM text. An authority signs itself on construction and keeps its key and certificate; a server
 * certificate then gets a fresh key, the authority's subject as its issuer and a signature by the
 * authority's key. In both cases signing comes last, because the signature covers the names and
 * extensions set before it. The accessors at the end build their objects on first use and share
 * them for the rest of the process.
 */
#include "tests/peers/TestCertificates.h"

#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

EVP_PKEY* NewKey()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("test key generation failed");
    return key;
}

std::string ToPem(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer and the text has no terminating zero, so it is
    // copied by length before the BIO is freed.
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

std::string ToPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher and no passphrase: the key is written unencrypted.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Values such as "hash" and "keyid" are computed from these two certificates, so the subject's
    // public key and the issuer's key identifier must be set before they are asked for.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        throw std::runtime_error("test certificate extension refused");
    // X509_add_ext stores a copy, so the extension is still ours to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* NewCertificate(EVP_PKEY* subjectKey, const std::string& commonName)
{
    static std::atomic<long> serial{1};
    X509* certificate = X509_new();
    // The field counts from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    // Valid from an hour ago, so a clock slightly behind does not reject a new certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, subjectKey);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    return certificate;
}

bool IsAddress(const std::string& host)
{
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

} // namespace

struct TestCertificateAuthority::Keys {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    ~Keys()
    {
        // Both free functions accept null, so an authority whose construction threw halfway is
        // cleaned up too.
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) : keys(std::make_unique<Keys>())
{
    keys->key = NewKey();
    keys->certificate = NewCertificate(keys->key, commonName);
    X509_set_issuer_name(keys->certificate, X509_get_subject_name(keys->certificate));
    AddExtension(keys->certificate, keys->certificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(keys->certificate, keys->certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(keys->certificate, keys->certificate, NID_subject_key_identifier, "hash");
    X509_sign(keys->certificate, keys->key, EVP_sha256());
    certificatePem = ToPem(keys->certificate);
}

// Defaulted here because unique_ptr needs the complete Keys type to delete it.
TestCertificateAuthority::~TestCertificateAuthority() = default;

PemCertificate TestCertificateAuthority::IssueServerCertificate(const std::vector<std::string>& hostNames) const
{
    EVP_PKEY* key = NewKey();
    X509* certificate = NewCertificate(key, hostNames.empty() ? std::string("server") : hostNames.front());
    X509_set_issuer_name(certificate, X509_get_subject_name(keys->certificate));
    std::string names;
    for (const std::string& host : hostNames) {
        if (!names.empty())
            names += ",";
        names += (IsAddress(host) ? "IP:" : "DNS:") + host;
    }
    AddExtension(certificate, keys->certificate, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, keys->certificate, NID_ext_key_usage, "serverAuth");
    AddExtension(certificate, keys->certificate, NID_authority_key_identifier, "keyid");
    if (!names.empty())
        AddExtension(certificate, keys->certificate, NID_subject_alt_name, names.c_str());
    X509_sign(certificate, keys->key, EVP_sha256());
    PemCertificate result{ToPem(certificate), ToPem(key)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return result;
}

std::string TestCertificateAuthority::WriteCertificateFile(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << certificatePem;
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

const TestCertificateAuthority& TestCa()
{
    static const TestCertificateAuthority authority("Loopback Test CA");
    return authority;
}

const TestCertificateAuthority& ForeignCa()
{
    static const TestCertificateAuthority authority("Foreign Test CA");
    return authority;
}

const PemCertificate& LoopbackCertificate()
{
    static const PemCertificate certificate = TestCa().IssueServerCertificate({"127.0.0.1", "localhost"});
    return certificate;
}
