// What the service tests share: a person at the login dialog answering from a script, a recorder of
// the messages a source shows, files written into the test folder, and Python's XML reader as the
// judge of the documents a source sends.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "sharing/NodeInternet.h"

// Answers each login prompt with the next scripted answer; cancels once the script is used up.
struct ScriptedLogin {
    ScriptedLogin();
    ~ScriptedLogin();
    void Answer(const std::string& login, const std::string& password, const std::string& captcha = std::string());
    void Cancel();
    std::vector<LoginPrompt> Prompts();

    std::mutex lock;
    std::deque<LoginAnswer> answers;
    std::vector<LoginPrompt> prompts;
};

struct ShownMessages {
    ShownMessages();
    ~ShownMessages();
    std::vector<std::string> Shown();

    std::mutex lock;
    std::vector<std::string> shown;  // "title: text"
};

// The person at a service's pages in the login browser: each page is fetched (the person signs in and
// grants access) or closed at once.
struct ServicePages {
    explicit ServicePages(bool signIn);
    ~ServicePages();
    std::vector<std::string> Shown();

    std::mutex lock;
    std::vector<std::string> shown;
};

std::string WriteTestFile(const std::string& name, const std::string& bytes);
// Python's xml.etree reads the document without error.
bool PythonParsesXml(const std::string& document);
// The OAuth HMAC-SHA1 signature Python computes for the pieces (the oauth_signature one left out), with
// the base string Python builds itself: quote with the kept set "$-_.!*'()," ("~" encoded too).
std::string PythonOAuthSignature(const std::string& method, const std::string& baseUrl,
    const std::vector<std::string>& pieces, const std::string& key);
// The same for the pieces of a request as a peer recorded them: Python's signature is the one sent.
bool PythonAgreesWithSignature(const std::string& method, const std::string& baseUrl,
    const std::vector<std::string>& pieces, const std::string& key);
// The album names the upload window would offer: the source's albums loaded, then walked.
std::vector<std::string> AlbumNames(VynNode& source);
