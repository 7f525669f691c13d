// The e-mail wizard's two costs, each beside an outside program doing the same on the same input:
// ten 12 MP JPEG photos fitted into 1024 x 768 at quality 75 (ImageMagick: convert -sample), and a
// message with ten 1 MB attachments sent through the loopback SMTP server with STARTTLS and a login
// (curl smtp:// with the same message file).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <wx/image.h>
#include <wx/init.h>

#include "bench/AlternatingRatio.h"
#include "library/ContentItem.h"
#include "platform/mail/SmtpMail.h"
#include "sharing/email/ResizePicturesThread.h"
#include "tests/peers/LoopbackSmtpServer.h"

namespace {

std::string MakeFolder()
{
    // mkdtemp fills in the X's inside this array, so it must be writable; the returned string is a
    // copy that outlives it.
    char pattern[] = "/tmp/vyn-email-bench-XXXXXX";
    return mkdtemp(pattern);
}

// Draws one 4000 x 3000 picture and saves it count times, so the photos differ in name only. The
// JPEG handler must be registered before the call, or SaveFile has nothing to write with.
std::vector<std::string> MakePhotos(const std::string& folder, int count)
{
    std::vector<std::string> paths;
    wxImage image(4000, 3000);
    unsigned char* data = image.GetData();
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x, data += 3) {
            // The casts keep the low eight bits, so the ramps wrap around: x = 100, y = 10 gives
            // red 310 - 256 = 54, green 50 and blue 110 * 7 = 770, which wraps to 2.
            data[0] = static_cast<unsigned char>(x * 3 + y);
            data[1] = static_cast<unsigned char>(y * 5);
            data[2] = static_cast<unsigned char>((x ^ y) * 7);
        }
    image.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    for (int i = 0; i < count; ++i) {
        paths.push_back(folder + "/photo" + std::to_string(i) + ".jpg");
        image.SaveFile(paths.back(), wxBITMAP_TYPE_JPEG);
    }
    return paths;
}

// A failing command is only reported on stderr, and the benchmark carries on.
void Run(const std::string& command)
{
    if (system(command.c_str()) != 0)
        fprintf(stderr, "failed: %s\n", command.c_str());
}

void BM_ResizeTenPhotosToMedium(benchmark::State& state)
{
    // Keeps wxWidgets initialised until the function returns, which covers the photo making and
    // the timed runs.
    wxInitializer toolkit;
    wxInitAllImageHandlers();
    const std::string folder = MakeFolder();
    const std::vector<std::string> photos = MakePhotos(folder, 10);
    RunAlternating(
        state,
        [&] {
            for (size_t i = 0; i < photos.size(); ++i) {
                CIPhoto item{wxString(photos[i])};
                // 4000 x 3000 and 1024 x 768 are both 4:3, so the scale is 0.256 on each axis and
                // the fit fills the whole box.
                WriteEmailCopy(&item, wxSize(1024, 768), wxString(folder + "/ours" + std::to_string(i) + ".jpg"));
            }
        },
        [&] {
            // Starting from the shell's no-op lets each photo append its own "&& convert"; the
            // first failure ends the chain and reaches Run as a non-zero status. The anchor's time
            // includes starting the shell and ten processes.
            std::string command = "true";
            for (size_t i = 0; i < photos.size(); ++i)
                command += " && convert '" + photos[i] + "' -sample 1024x768 -quality 75 '" + folder + "/anchor" +
                           std::to_string(i) + ".jpg'";
            Run(command);
        });
    Run("rm -rf '" + folder + "'");
}
BENCHMARK(BM_ResizeTenPhotosToMedium)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both sides log in to the same loopback server with the same account. Ours gets the message
// fields and attachment paths, while curl uploads a message file assembled here, before any
// timing.
void BM_SendTenMegabytes(benchmark::State& state)
{
    const std::string folder = MakeFolder();
    LoopbackSmtpServer server(LoopbackSmtpServer::Security::StartTls);
    server.SetAccount("ann@example.com", "pw");
    MailMessage message;
    message.recipients = "bob@example.org";
    message.subject = "photos";
    message.body = "ten of them";
    std::string raw = "From: ann@example.com\r\nTo: bob@example.org\r\nSubject: photos\r\nMIME-Version: 1.0\r\n"
                      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nten of "
                      "them\r\n";
    for (int i = 0; i < 10; ++i) {
        const std::string path = folder + "/file" + std::to_string(i) + ".jpg";
        std::string bytes(1 << 20, '\0');
        // A multiplicative hash gives repeatable, varied bytes: k = 1 yields 2654435761 >> 13 =
        // 324027, whose low byte is 187.
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char>((k * 2654435761u) >> 13);
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before anything is sent.
        std::ofstream(path, std::ios::binary) << bytes;
        message.attachments.push_back(path);
        // The anchor's message carries the same base64 attachments.
        static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        raw += "--b\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        std::string line;
        for (size_t k = 0; k + 2 < bytes.size(); k += 3) {
            // Three bytes form a 24-bit number that is cut into four 6-bit table indexes: "Man" is
            // 0x4D616E, giving 19, 22, 5 and 46, or "TWFu".
            const unsigned v = (static_cast<unsigned char>(bytes[k]) << 16) |
                               (static_cast<unsigned char>(bytes[k + 1]) << 8) | static_cast<unsigned char>(bytes[k + 2]);
            line += table[v >> 18];
            line += table[(v >> 12) & 63];
            line += table[(v >> 6) & 63];
            line += table[v & 63];
            // The line grows by four characters at a time, so it meets 76 exactly, after 19 groups
            // or 57 bytes.
            if (line.size() == 76) {
                raw += line + "\r\n";
                line.clear();
            }
        }
        // Writes out the last, shorter line, so that the next boundary starts on a line of its
        // own.
        raw += line + "\r\n";
    }
    raw += "--b--\r\n";
    const std::string rawFile = folder + "/message.eml";
    std::ofstream(rawFile, std::ios::binary) << raw;

    SmtpAccount account;
    account.server = "127.0.0.1";
    account.port = server.Port();
    account.security = SmtpSecurity::StartTls;
    account.authenticate = true;
    account.login = "ann@example.com";
    account.password = "pw";
    account.caBundle = LoopbackHttpsServer::CaFile();
    // With --ssl-reqd curl fails if it cannot switch to TLS, so the anchor cannot skip the
    // encryption work.
    const std::string curl = "curl -s --ssl-reqd --cacert '" + account.caBundle + "' --url smtp://127.0.0.1:" +
                             std::to_string(server.Port()) +
                             " --user ann@example.com:pw --mail-from ann@example.com --mail-rcpt bob@example.org -T '" +
                             rawFile + "'";
    RunAlternating(
        state,
        [&] {
            std::string error;
            if (!SendSmtpMail(account, message, &error))
                fprintf(stderr, "send failed: %s\n", error.c_str());
        },
        [&] { Run(curl); });
    // Runs after the last iteration, so the clean-up is in neither side's time.
    Run("rm -rf '" + folder + "'");
}
BENCHMARK(BM_SendTenMegabytes)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
