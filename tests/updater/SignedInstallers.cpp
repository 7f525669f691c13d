/*
 * Produces signed installer files for the updater tests by running the openssl command-line tool
 * and assembling its output. A key pair is made first; signing then writes the content to a
 * scratch file, has openssl sign it, and appends signature, size and magic to the content.
 * Failures of openssl or of writing a file are thrown as exceptions, so a test cannot go on with
 * half-made material.
 */
#include "tests/updater/SignedInstallers.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

#include "updater/InstallerSignature.h"
#include "updater/ProgramStart.h"
#include "VynTestPaths.h"

// Gives -1 both when the program could not be started and when the wait did not report its end, so
// a comparison with 0 catches these cases as well as a failing exit code. An empty argv throws
// from at(0).
int RunTool(const std::vector<std::string>& argv)
{
    const pid_t pid = SpawnProgram(argv.at(0), std::vector<std::string>(argv.begin() + 1, argv.end()));
    int code = -1;
    if (pid <= 0 || WaitForProgram(pid, -1, &code) != ProgramWait::Ended)
        return -1;
    return code;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteWholeFile(const std::string& path, const std::string& content, int mode)
{
    {
        // The inner block closes the stream before chmod, so the content is on its way to the file
        // before its mode changes.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }
    chmod(path.c_str(), mode_t(mode));
}

TestKeyPair MakeTestKeyPair(const std::string& folder, const std::string& name)
{
    TestKeyPair pair{folder + "/" + name + ".key", folder + "/" + name + ".pub"};
    if (RunTool({"/usr/bin/openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                 pair.privateKey}) != 0 ||
        RunTool({"/usr/bin/openssl", "pkey", "-in", pair.privateKey, "-pubout", "-out", pair.publicKey}) != 0)
        throw std::runtime_error("openssl could not make a key pair");
    return pair;
}

std::string StandInInstallerScript()
{
    // The arguments are recorded before anything can fail, so the marker exists even when the
    // script ends with an error. The registry is written only if STANDIN_KEY is set, and a failure
    // there ends the script with 3.
    return "#!/bin/sh\n"
           "printf '%s\\n' \"$@\" > \"$STANDIN_MARKER\"\n"
           "if [ -n \"$STANDIN_KEY\" ]; then\n"
           "  \"$STANDIN_REGSET\" \"$STANDIN_KEY\" InstallDir \"$STANDIN_DIR\" ProgramName \"$STANDIN_PROGRAM\" || exit 3\n"
           "fi\n"
           "exit ${STANDIN_EXIT:-0}\n";
}

std::string Signed(const std::string& content, const TestKeyPair& key, const std::string& scratchFolder)
{
    // The scratch names are fixed, so each call overwrites the files of the one before; two calls
    // must not share a folder at the same time.
    const std::string payload = scratchFolder + "/payload.bin";
    const std::string signature = scratchFolder + "/payload.sig";
    WriteWholeFile(payload, content);
    if (RunTool({"/usr/bin/openssl", "dgst", "-sha256", "-sign", key.privateKey, "-out", signature, payload}) != 0)
        throw std::runtime_error("openssl could not sign");
    const std::string der = ReadWholeFile(signature);
    std::string result = content + der;
    // The DER form of an EC signature varies in length, so its size is stored behind it, lowest
    // byte first: 70 bytes become 46 00 00 00 in hexadecimal.
    const uint32_t size = uint32_t(der.size());
    for (int i = 0; i < 4; ++i)
        result += char((size >> (8 * i)) & 0xff);
    result.append(kSignatureMagic, kSignatureMagicSize);
    return result;
}

std::string RegistrySetTool() { return VYN_TEST_TOOLS_DIR "/registry-set"; }
std::string VynManagerStandIn() { return VYN_TEST_TOOLS_DIR "/VynManager"; }
