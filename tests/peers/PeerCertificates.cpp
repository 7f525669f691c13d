/*
 * Creates throwaway TLS certificates for the test servers by running the openssl program, once per
 * process. Get triggers Make on first use, which creates a temporary folder, builds two CAs and
 * signs three server certificates with them, one of them for a different host name. The folder is
 * removed at normal process exit, so the file paths handed out are good only until then.
 */
#include "tests/peers/PeerCertificates.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Runs a program found through PATH, without a shell, and waits for it; only exit status 0 counts
// as success.
bool Run(const std::vector<std::string>& arguments)
{
    // The pointers borrow from arguments, and execvp needs the closing null to find the end of the
    // list.
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit skips the exit handlers inherited from the parent,
        // one of which would delete the certificate folder.
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A self-signed CA: EC P-256 key, valid for two days.
bool MakeCa(const std::string& folder, const std::string& name, std::string& caFile)
{
    caFile = folder + "/" + name + ".pem";
    return Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", folder + "/" + name + ".key", "-out", caFile, "-days", "2", "-subj",
                "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign"});
}

// Reads the CA's .pem and .key from the folder, so MakeCa must have succeeded for that name first.
// The output paths are set even if the command then fails.
bool MakeLeaf(const std::string& folder, const std::string& ca, const std::string& name, const std::string& host,
              const std::string& altNames, PeerCertificate& out)
{
    out.certificateFile = folder + "/" + name + ".pem";
    out.keyFile = folder + "/" + name + ".key";
    return Run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", out.keyFile, "-out", out.certificateFile, "-days", "2", "-subj", "/CN=" + host,
                "-CA", folder + "/" + ca + ".pem", "-CAkey", folder + "/" + ca + ".key", "-addext",
                "subjectAltName=" + altNames, "-addext", "basicConstraints=critical,CA:FALSE", "-addext",
                "extendedKeyUsage=serverAuth"});
}

PeerCertificates* Make()
{
    auto* made = new PeerCertificates;
    std::string pattern = (std::filesystem::temp_directory_path() / "vyn-peers-XXXXXX").string();
    // mkdtemp fills in the X characters in place. On failure the return comes before the cleanup
    // is registered.
    if (!mkdtemp(pattern.data()))
        return made;
    made->folder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(PeerCertificates::Get().folder, ignored);
    });
    const std::string& f = made->folder;
    // The order matters, as each CA has to exist before its leaves; the chain stops at the first
    // failure.
    bool ok = MakeCa(f, "test-ca", made->caFile) &&
              MakeLeaf(f, "test-ca", "loopback", "127.0.0.1", "IP:127.0.0.1,DNS:localhost", made->loopback) &&
              MakeLeaf(f, "test-ca", "wrong-host", "wrong.example", "DNS:wrong.example", made->wrongHost) &&
              MakeCa(f, "foreign-ca", made->foreignCaFile) &&
              MakeLeaf(f, "foreign-ca", "foreign", "127.0.0.1", "IP:127.0.0.1,DNS:localhost", made->foreign);
    // A failure is only printed; callers still get the object, possibly naming files that do not
    // exist.
    if (!ok)
        std::fprintf(stderr, "PeerCertificates: the openssl program could not make the test certificates\n");
    return made;
}

}  // namespace

const PeerCertificates& PeerCertificates::Get()
{
    // Static initialisation runs Make once even with concurrent callers. The object is never
    // deleted, so the exit handler can still read its folder.
    static const PeerCertificates* certificates = Make();
    return *certificates;
}
