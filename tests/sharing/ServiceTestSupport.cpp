#include "tests/sharing/ServiceTestSupport.h"

#include <fstream>

#include "tests/sharing/SharingTestEnvironment.h"
#include "tests/support/CommandOutput.h"

ScriptedLogin::ScriptedLogin()
{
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
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

bool PythonParsesXml(const std::string& document)
{
    const std::string path = WriteTestFile("sent.xml", document);
    return CommandOutput("python3 -c 'import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1]); print(\"ok\")' '"
               + path + "' 2>/dev/null")
        == "ok\n";
}
