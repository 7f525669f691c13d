/*
 * Pins the small language the update service and the setup pages speak: a "do:" text is split at
 * "&&", each piece is classified by its leading word, and the remainder goes to the parser for
 * that kind. Fixed tables cover the exact results, and a random run then checks rules that must
 * hold for whatever text arrives. The functions take text and return values, so the tests need
 * neither window nor network and may run in any order.
 */
#include <gtest/gtest.h>

#include <random>

#include "updater/SetupCommands.h"
#include "updater/UpdateService.h"

namespace {

TEST(SetupCommands, CommandListsSplitAtDoubleAmpersandKeepingEmptyPieces)
{
    // The number of pieces is the number of separators plus one, so an empty text gives one empty
    // piece and "&&&&" gives three. Matching goes from left to right: "a&&&b" is cut at the first
    // two ampersands and the third stays with "&b". A single "&" does not split, as installer
    // items are joined with it.
    const struct {
        const char* list;
        std::vector<const char*> commands;
    } cases[] = {
        {"quit", {"quit"}},
        {"", {""}},
        {"a&&b", {"a", "b"}},
        {"&&&&", {"", "", ""}},
        {"inst:https://h/x.run&locale=de_DE&&exec:", {"inst:https://h/x.run&locale=de_DE", "exec:"}},
        {"a&&&b", {"a", "&b"}},
    };
    for (const auto& c : cases) {
        const wxArrayString commands = SplitCommandList(c.list);
        ASSERT_EQ(commands.size(), c.commands.size()) << c.list;
        for (size_t i = 0; i < commands.size(); ++i)
            EXPECT_EQ(commands[i], c.commands[i]) << c.list;
    }
    wxString list;
    EXPECT_TRUE(TakeCommandList(wxT("do:quit"), list));
    EXPECT_EQ(list, "quit");
    // The prefix has to stand at the very start in lower case; neither case nor a leading blank is
    // forgiven.
    EXPECT_FALSE(TakeCommandList(wxT("DO:quit"), list));
    EXPECT_FALSE(TakeCommandList(wxT(" do:quit"), list));
}

TEST(SetupCommands, FirstMatchingWordDecides)
{
    const struct {
        const char* command;
        SetupCommandKind kind;
        const char* rest;
    } cases[] = {
        {"inst:file://a.run", SetupCommandKind::Installer, "file://a.run"},
        {"exec:  bin/x", SetupCommandKind::Exec, "  bin/x"},
        {"exec:", SetupCommandKind::Exec, ""},
        {"quit", SetupCommandKind::Quit, ""},
        {"quitnow", SetupCommandKind::Quit, "now"},
        {"popup://pages/a.html", SetupCommandKind::Popup, "pages/a.html"},
        {"wait:3", SetupCommandKind::Wait, "3"},
        {"file://pages/a.html", SetupCommandKind::File, "pages/a.html"},
        {"https://example.com/", SetupCommandKind::WebAddress, "https://example.com/"},
        {"Quit", SetupCommandKind::WebAddress, "Quit"},
        {"", SetupCommandKind::WebAddress, ""},
    };
    for (const auto& c : cases) {
        const SetupCommand command = ClassifyCommand(c.command);
        EXPECT_EQ(command.kind, c.kind) << c.command;
        EXPECT_EQ(command.rest, c.rest) << c.command;
    }
}

TEST(SetupCommands, WaitIsDecimalAndCapped)
{
    // Text that is not made of digits from end to end counts as no wait, so "2x" gives 0 and not
    // 2, and a sign or a leading blank has the same effect. 60 passes unchanged, while 61 already
    // comes back as kMaxWaitSeconds.
    const struct {
        const char* rest;
        int seconds;
    } cases[] = {{"3", 3}, {"0", 0}, {"abc", 0}, {"-5", 0}, {"", 0}, {"2x", 0}, {" 2", 0},
                 {"60", 60}, {"61", kMaxWaitSeconds}, {"99999999", kMaxWaitSeconds}};
    for (const auto& c : cases)
        EXPECT_EQ(WaitSeconds(c.rest), c.seconds) << c.rest;
}

TEST(SetupCommands, InstallerItemsLocationAndLocale)
{
    // The location is itself the first item, which is why two settings behind it make three items.
    InstallerCommand command = ParseInstallerCommand(wxT("https://h/dl/Setup.run&locale=fr_FR&CameraModel=QN7"));
    EXPECT_EQ(command.location, "https://h/dl/Setup.run");
    EXPECT_FALSE(command.localFile);
    EXPECT_EQ(command.locale, "fr_FR");
    EXPECT_EQ(command.items.size(), 3u);

    command = ParseInstallerCommand(wxT("file://setup/Setup.run"));
    EXPECT_TRUE(command.localFile);
    EXPECT_EQ(command.localPath, "setup/Setup.run");
    // Without a locale item the locale falls back to en_US; hasLocale tells this fallback apart
    // from a locale that was really given.
    EXPECT_EQ(command.locale, "en_US");

    // A locale that is not a plain language name never reaches the installer's command line.
    const char* unsafe[] = {"locale=de_DE;rm -rf", "locale=../../x", "locale= de", "locale="};
    for (const char* item : unsafe) {
        command = ParseInstallerCommand(wxString(wxT("https://h/a.run&")) + item);
        EXPECT_EQ(command.locale, "en_US") << item;
        EXPECT_FALSE(command.hasLocale) << item;
    }
    // Only the first "locale=" item counts, and never the location itself.
    command = ParseInstallerCommand(wxT("locale=de&locale=x y&locale=it"));
    // Here the first piece, "locale=de", is the location and is passed over. The first real item,
    // "x y", is no language name, and the later "locale=it" is not tried in its place, so the
    // default remains.
    EXPECT_EQ(command.locale, "en_US");
    EXPECT_EQ(ParseInstallerCommand(wxT("")).items.size(), 1u);
}

TEST(SetupCommands, DownloadedInstallerNamesArePlain)
{
    // The name is what follows the last slash once the query and fragment are cut off; cutting
    // first matters for "?token=a/b", whose slash would otherwise yield "b". An empty result means
    // that no usable name exists: leading dots, backslashes, colons, blanks and percent signs all
    // lead to it, the last because "%2F" could be decoded into a slash later.
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        {"https://h/dl/Setup-2.1.0.run", "Setup-2.1.0.run"},
        {"https://h/dl/Setup.run?token=a/b", "Setup.run"},
        {"https://h/dl/Setup.run#x", "Setup.run"},
        {"https://h/dl/..", ""},
        {"https://h/dl/.hidden", ""},
        {"https://h/dl/", ""},
        {"https://h", ""},
        {"https://h/a\\b.run", ""},
        {"https://h/c:x.run", ""},
        {"https://h/a%2F..%2Fb", ""},
        {"https://h/a b.run", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallerFileName(c.address), c.name) << c.address;
}

TEST(SetupCommands, InstallLogEntriesSplitAtTheFirstEquals)
{
    wxArrayString items;
    for (const char* item : {"https://h/a.run", "CameraModel=QN7", "Flag", "URL=https://h/?a=b", "=x"})
        items.Add(item);
    const std::vector<InstallLogEntry> entries = InstallLogEntries(items);
    // Five items give four entries because the first item, the location, is not logged. An item
    // without "=" uses its own text as key and value, and "=x" keeps its place with an empty key.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].key, "CameraModel");
    EXPECT_EQ(entries[0].value, "QN7");
    EXPECT_EQ(entries[1].key, "Flag");
    EXPECT_EQ(entries[1].value, "Flag");
    EXPECT_EQ(entries[2].key, "URL");
    EXPECT_EQ(entries[2].value, "https://h/?a=b");
    EXPECT_EQ(entries[3].key, "");
}

TEST(SetupCommands, SubstitutionIsNoFormat)
{
    EXPECT_EQ(SubstituteFirst(wxT("pages/start_%s.html"), wxT("de")), "pages/start_de.html");
    // The second %s and the other percent sequences must survive as text. Were the page name used
    // as a format string, %n and %d would ask for arguments that nobody passes.
    EXPECT_EQ(SubstituteFirst(wxT("%s%s%n%d"), wxT("en")), "en%s%n%d");
    EXPECT_EQ(SubstituteFirst(wxT("plain"), wxT("en")), "plain");
}

// Random texts built from the language's own pieces: the parsers never crash, a downloaded name is plain
// whenever one is given, and splitting loses no character.
TEST(SetupCommands, ParsersSurviveRandomInput)
{
    const char* pieces[] = {"do:", "&&", "&", "inst:", "exec:", "file://", "popup://", "wait:", "locale=", "=",
                            "/", "..", "\\", ":", "%", "?", "#", "a", "9", "\xc3\xa9", " ", "-", "."};
    // A fixed seed makes std::mt19937 deliver the same sequence on each run, so a failing round
    // can be repeated.
    std::mt19937 random(20261215);
    for (int round = 0; round < 3000; ++round) {
        wxString text;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i)
            text += wxString::FromUTF8(pieces[random() % (sizeof pieces / sizeof *pieces)]);
        const wxArrayString commands = SplitCommandList(text);
        size_t characters = 0;
        for (const wxString& command : commands) {
            characters += command.length();
            ClassifyCommand(command);
            WaitSeconds(command);
        }
        // Each cut removes one two-character separator, and n pieces mean n - 1 cuts. For "a&&b"
        // that is 2 + 2 * 1 = 4, the length of the text; for the empty text it is 0 + 2 * 0 = 0.
        EXPECT_EQ(characters + 2 * (commands.size() - 1), text.length());
        const InstallerCommand installer = ParseInstallerCommand(text);
        EXPECT_FALSE(installer.items.empty());
        const wxString name = InstallerFileName(text);
        // The test for an empty name comes first because name[0] needs at least one character.
        EXPECT_TRUE(name.empty() || (name.find_first_of(wxT("/\\: %")) == wxString::npos && name[0] != '.'));
        InstallLogEntries(installer.items);
        // A reply is a command list exactly when it begins with "do:", and then it is the rest.
        const std::string reply = text.utf8_string();
        wxString list;
        const UpdateReplyKind kind = ClassifyUpdateReply(reply, list);
        EXPECT_EQ(kind == UpdateReplyKind::CommandList, reply.rfind("do:", 0) == 0) << reply;
        if (kind == UpdateReplyKind::CommandList) {
            EXPECT_EQ(wxT("do:") + list, text);
        }
        // Bytes cut anywhere (broken UTF-8 included) are never a command list unless they begin with "do:".
        const std::string cut = reply.substr(0, random() % (reply.size() + 1));
        // The cut length runs from 0 to the full size, so the empty reply and the whole reply both
        // occur, and the two bytes of the accented letter can be torn apart.
        if (ClassifyUpdateReply(cut, list) == UpdateReplyKind::CommandList) {
            EXPECT_EQ(cut.rfind("do:", 0), 0u);
        }
    }
}

} // namespace
