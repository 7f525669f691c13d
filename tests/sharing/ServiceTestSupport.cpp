/*
 * Helpers that play the user for the services under test and check signatures and XML with Python.
 * Three classes install a callback in NodeInternet when built and clear it when destroyed, so an
 * object has to live as long as the code that may call it. What the callbacks see is recorded
 * under a lock and handed out as a copy. The Python checks pass their input through files or hex
 * arguments and read the answer from the program's output.
 */
#include "tests/sharing/ServiceTestSupport.h"

#include <unistd.h>

#include <fstream>

#include "sharing/WebSession.h"
#include "tests/sharing/SharingTestEnvironment.h"
#include "tests/support/CommandOutput.h"

ScriptedLogin::ScriptedLogin()
{
    // Answers are used in the order they were queued. With none left the default LoginAnswer is
    // returned, the same as after Cancel(), so an unexpected extra prompt does not block a test.
    NodeInternet::SetLoginAsker([this](NodeInternet*, const LoginPrompt& prompt) {
        std::lock_guard<std::mutex> guard(lock);
        prompts.push_back(prompt);
        LoginAnswer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        return answer;
    });
}

ScriptedLogin::~ScriptedLogin()
{
    NodeInternet::SetLoginAsker(nullptr);
}

void ScriptedLogin::Answer(const std::string& login, const std::string& password, const std::string& captcha)
{
    std::lock_guard<std::mutex> guard(lock);
    LoginAnswer answer;
    answer.confirmed = true;
    answer.login = wxString::FromUTF8(login);
    answer.password = wxString::FromUTF8(password);
    answer.captchaText = wxString::FromUTF8(captcha);
    answers.push_back(answer);
}

void ScriptedLogin::Cancel()
{
    std::lock_guard<std::mutex> guard(lock);
    answers.push_back(LoginAnswer());
}

std::vector<LoginPrompt> ScriptedLogin::Prompts()
{
    std::lock_guard<std::mutex> guard(lock);
    return prompts;
}

ShownMessages::ShownMessages()
{
    NodeInternet::SetMessageShower([this](const wxString& title, const wxString& text) {
        std::lock_guard<std::mutex> guard(lock);
        shown.push_back(title.utf8_string() + ": " + text.utf8_string());
    });
}

ShownMessages::~ShownMessages()
{
    NodeInternet::SetMessageShower(nullptr);
}

std::vector<std::string> ShownMessages::Shown()
{
    std::lock_guard<std::mutex> guard(lock);
    return shown;
}

std::string WriteTestFile(const std::string& name, const std::string& bytes)
{
    std::string path = TestFolder() + "/" + name;
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // path is returned. An existing file of that name is overwritten.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A parse error raises in Python before the print, so the output stays empty and differs from
// "ok".
bool PythonParsesXml(const std::string& document)
{
    const std::string path = WriteTestFile("sent.xml", document);
    return CommandOutput("python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1]); print(\"ok\")' '"
               + path + "' 2>/dev/null")
        == "ok\n";
}

ServicePages::ServicePages(bool signIn)
{
    NodeInternet::SetLoginPageShower([signIn, this](NodeInternet*, const wxString& address) {
        {
            std::lock_guard<std::mutex> guard(lock);
            shown.push_back(address.utf8_string());
        }
        // Fetching the page stands for the user who signs in. The lock is released by then, so
        // Shown() can be called while the request runs.
        if (signIn)
            FetchUrl(address.utf8_string(), 1 << 20);
    });
}

ServicePages::~ServicePages()
{
    NodeInternet::SetLoginPageShower(nullptr);
}

std::vector<std::string> ServicePages::Shown()
{
    std::lock_guard<std::mutex> guard(lock);
    return shown;
}

namespace {

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // unsigned char keeps the shift within 0 to 15: byte E9 gives 14 and 9, so "e9". A negative
    // char would index outside the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

// The script splits the joined pieces again, drops the signature itself, sorts the rest and signs
// method, address and parameters with HMAC-SHA1. Passing the arguments as hex avoids shell
// quoting. The result is percent-encoded, as it stands in a request.
std::string PythonOAuthSignature(const std::string& method, const std::string& baseUrl,
    const std::vector<std::string>& pieces, const std::string& key)
{
    std::string joined;
    for (const std::string& piece : pieces)
        joined += (joined.empty() ? "" : "&") + piece;
    // One script per process: the test programs run side by side.
    const std::string script = TestFolder() + "/oauth_oracle_" + std::to_string(getpid()) + ".py";
    std::ofstream(script) << "import base64,hmac,hashlib,sys,urllib.parse as u\n"
                             "q=lambda b: u.quote(b, safe=\"$-_.!*'(),\").replace('~','%7E')\n"
                             "a=[bytes.fromhex(x) for x in sys.argv[1:5]]\n"
                             "p=sorted(x for x in a[2].split(b'&') if x and not x.startswith(b'oauth_signature='))\n"
                             "base=a[0]+b'&'+q(a[1]).encode()+b'&'+q(b'&'.join(p)).encode()\n"
                             "print(q(base64.b64encode(hmac.new(a[3],base,hashlib.sha1).digest())),end='')\n";
    return CommandOutput("python3 " + script + " " + Hex(method) + " " + Hex(baseUrl) + " " + Hex(joined) + " "
        + Hex(key));
}

bool PythonAgreesWithSignature(const std::string& method, const std::string& baseUrl,
    const std::vector<std::string>& pieces, const std::string& key)
{
    // Finds the piece that starts with the signature's name and compares it with Python's result.
    // Pieces without a signature count as disagreement.
    for (const std::string& piece : pieces)
        if (piece.rfind("oauth_signature=", 0) == 0)
            return piece == "oauth_signature=" + PythonOAuthSignature(method, baseUrl, pieces, key);
    return false;
}

std::vector<std::string> AlbumNames(VynNode& source)
{
    std::vector<std::string> names;
    // Loading comes first and fills what the loop below reads; the loop ends when
    // GetPhotoAlbumNames() returns false, and the names keep the source's order.
    source.LoadPhotoAlbums();
    wxString name;
    while (source.GetPhotoAlbumNames(name))
        names.push_back(name.utf8_string());
    return names;
}
