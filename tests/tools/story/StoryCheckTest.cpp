// The compiler's checks: broken sources must be refused with the file and line of the fault and a
// message that says what is wrong; the seed story must pass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <set>

#include "SeedSources.h"

namespace tools::story {
namespace {

using testing::Sources;

// One diagnostic per line, as format() writes it with file, line and severity. Tests print it on
// failure and also search it.
std::string listed(const Diagnostics& diag) {
    std::string s;
    for (const auto& d : diag.all()) s += d.format() + "\n";
    return s;
}

TEST(StoryCheck, SeedStoryPassesWithoutWarnings) {
    Diagnostics diag;
    Story story = testing::loadChecked(testing::seedSources(), diag);
    // Warnings count here too, not only errors. The asset test leans on this: what it finds in its
    // diagnostics cannot come from loading the seed.
    EXPECT_TRUE(diag.all().empty()) << listed(diag);
    std::set<std::string> types;
    for (const auto& n : story.nodes) types.insert(n.type);
    EXPECT_EQ(types.size(), 22u) << "the seed story shows every node type";
}

// A broken snippet, added as its own file "broken.story" next to the seed story, and the diagnostic it
// must produce: the line in broken.story and a part of the message.
struct BrokenCase {
    const char* what;
    const char* snippet;
    // Counted from 1 within the snippet, not within the joined sources.
    int line;
    const char* message;
};

const BrokenCase kBrokenCases[] = {
    {"child names no node", "node 9000 text\nde: a\nen: b\nnext: 9001 9999\nnode 9001 payment\n", 4,
     "next names node 9999, which is not defined"},
    {"delay without delay_busy", "node 9000 delay\nis_stop: 1\n", 1, "needs delay_busy"},
    {"unknown condition type", "node 9000 condition\nif: trust between 1\n", 2,
     "condition_type must be one of lt, gt, ne, eq, like"},
    {"text_id naming no text", "node 9000 text\ntext_id: no_such_text\n", 2, "text_id names no text: no_such_text"},
    {"text in one language only", "node 9000 text\nde: Nur Deutsch\n", 2, "text 90000 has no en text"},
    {"condition on an unknown variable", "node 9000 condition\nif: luck eq 1\n", 2, "unknown variable \"luck\""},
    {"decision change on an unknown variable",
     "node 9000 decision\nde: Ja\nen: Yes\nadd: luck 2\n", 4, "unknown variable \"luck\""},
    {"raw variable id that does not exist", "node 9000 condition\nvariable_id: 77\ncondition_type: eq\n"
     "condition_value: 1\n", 2, "variable 77 is not defined"},
    {"switch to an unknown chat type", "node 9000 chattype\nswitch_to: nobody\n", 2, "unknown chat type \"nobody\""},
    {"raw chat type id that does not exist", "node 9000 chattype\ntype_id: 9\n", 2, "chat type 9 is not defined"},
    {"duplicate node id", "node 9000 payment\nnode 9000 payment\n", 2, "node 9000 is already defined at broken.story:1"},
    {"duplicate node id across files", "node 10 payment\n", 1, "node 10 is already defined at chapters/01_velna.story"},
    {"duplicate text", "text heute\nde: Heute\nen: Today\n", 2, "text heute (de) is already written at interface.story"},
    {"key the type does not use", "node 9000 payment\nfilename: x\n", 2, "a payment node does not use \"filename\""},
    {"flag of the wrong form", "node 9000 delay\ndelay_busy: 60\nis_stop: yes\n", 3, "is_stop must be 0 or 1"},
    {"delay that is no number", "node 9000 text\nde: a\nen: b\ndelay_writing: soon\n", 4, "delay_writing must be a number"},
    {"zugestellt as a number", "node 9000 textuser\nde: a\nen: b\nzugestellt: 0\n", 4, "must be the text \"0\""},
    {"battery of the wrong form", "node 9000 text\nde: a\nen: b\nbattery: empty\n", 4,
     "battery must be low, medium, high or false"},
    {"unknown node type", "node 9000 message\n", 1, "unknown node type \"message\""},
    {"popup without title", "node 9000 popup\nde: a\nen: b\n", 1, "needs title_id"},
    {"chapterend with children but no next chapter", "node 9000 chapterend\nnext: 10\n", 1, "needs next_chapter_id"},
    {"soundoff naming no sound node", "node 9000 soundoff\nfadesound: 11\n", 2, "which is no sound node"},
    {"badly quoted value", "node 9000 image\nfilename: \"unclosed\n", 2, "badly quoted text"},
    {"line outside any block", "filename: x\n", 1, "stands before any block header"},
    {"line that is no property", "node 9000 payment\nthis is not a property\n", 2, "expected \"key: value\""},
    {"unknown language", "node 9000 text\nde: a\nen: b\nfr: c\n", 4, "unknown language \"fr\""},
    {"children written as a payload key", "node 9000 payment\nchildren: [1]\n", 2, "children are written \"next:"},
    {"node id that is no number", "node abc text\n", 1, "the node id must be a whole number above 0"},
    {"record number beyond 64 bits", "ad 9000\ndb_id: 99999999999999999999999\n", 2,
     "db_id is out of range (a 64-bit whole number)"},
    {"node id beyond 64 bits", "node 99999999999999999999999 payment\n", 1, "the node id must be a whole number above 0"},
    {"wait beyond 64 bits", "node 9000 delay\ndelay_busy: 99999999999999999999999\nis_stop: 1\n", 2,
     "the number 99999999999999999999999 is out of range"},
    {"test value beyond 64 bits", "node 9000 condition\nif: trust eq 99999999999999999999999\n", 2,
     "the number 99999999999999999999999 is out of range"},
    {"change beyond 64 bits", "node 9000 decision\nde: Ja\nen: Yes\nadd: trust 99999999999999999999999\n", 4,
     "the number 99999999999999999999999 is out of range"},
    {"delay beyond a double", "node 9000 text\nde: a\nen: b\ndelay_writing: 1e999\n", 4, "delay_writing must be a number"},
    {"text that is not UTF-8", "node 9000 text\nde: Gr\xFC\xDF" "e\nen: Hi\n", 2, "not valid UTF-8"},
};

// Each snippet gets a fresh copy of the seed and a fresh Diagnostics, so no case sees the faults
// of another. It goes last in the list, which is why a duplicate is blamed on broken.story and the
// message names the seed file that defined it first.
TEST(StoryCheck, BrokenSnippetsAreRefusedWithFileAndLine) {
    for (const auto& c : kBrokenCases) {
        SCOPED_TRACE(c.what);
        Sources sources = testing::seedSources();
        sources.emplace_back("broken.story", c.snippet);
        Diagnostics diag;
        testing::loadChecked(sources, diag);
        bool found = false;
        // Severity, file, line and message must all fit the same diagnostic. Further ones are
        // allowed, since one fault can cause others.
        for (const auto& d : diag.all())
            if (d.severity == Diagnostic::Severity::Error && d.pos.file == "broken.story" && d.pos.line == c.line &&
                d.message.find(c.message) != std::string::npos)
                found = true;
        EXPECT_TRUE(found) << "expected broken.story:" << c.line << ": " << c.message << "\ngot:\n" << listed(diag);
    }
}

// Faults that lie in the seed's own files: a change to one of them and the diagnostic it must give.
struct ChangedCase {
    const char* what;
    const char* file;
    // Must stand in the file as written here, line breaks included: replaceIn changes its first
    // occurrence and throws if there is none.
    const char* from;
    const char* to;
    const char* atFile;  // where the error must point; line 0 means the story as a whole
    int line;
    const char* message;
};

const ChangedCase kChangedCases[] = {
    {"second active chat type", "setup.story", "atlas: chat_gruppe\nactive: 0", "atlas: chat_gruppe\nactive: 1", "setup.story", 20,
     "exactly one chat type must be active, found 2"},
    {"no active chat type", "setup.story", "atlas: chat_velna\nactive: 1", "atlas: chat_velna\nactive: 0", "setup.story", 20,
     "exactly one chat type must be active, found 0"},
    {"colour of the wrong form", "setup.story", "color.busy_label: 0x8FA3B8", "color.busy_label: #8FA3B8",
     "setup.story", 26, "0x and six hexadecimal digits"},
    {"missing colour", "setup.story", "color.texttospeech: 0xB8C7D6\n", "", "setup.story", 20,
     "chat type velna has no colour texttospeech"},
    {"missing interface text", "interface.story", "text gestern\n", "text not_gestern\n", "story", 0,
     "texts the app's screens need are not written: \"gestern\""},
    {"skip price after the balance", "interface.story",
     "en: For %s Duviduzos Velna writes back right away. You have %s1 Duviduzos.",
     "en: You have %s1 Duviduzos; skipping costs %s.", "interface.story", 17, "must hold %s (the price) before %s1"},
    {"first reminder with a name", "reminders.story", "de: Ich bin wieder da. Bist du noch wach?",
     "de: %username%, ich bin wieder da.", "reminders.story", 6, "must not hold %username%"},
    {"missing chat type", "setup.story", "chattype 7 archiv", "chattype 8 archiv", "story", 0,
     "chat type 7 is missing"},
    {"no start node", "chapters/01_velna.story", "node 10 start", "node 10 textstatus", "story", 0,
     "the story has no start node"},
};

// A missing colour or start node cannot be shown by an added file, so the seed's own text is
// edited. Only the copy in memory changes; the files on disk stay as they are.
TEST(StoryCheck, FaultsInTheSeedFilesAreRefused) {
    for (const auto& c : kChangedCases) {
        SCOPED_TRACE(c.what);
        Sources sources = testing::seedSources();
        testing::replaceIn(sources, c.file, c.from, c.to);
        Diagnostics diag;
        testing::loadChecked(sources, diag);
        bool found = false;
        for (const auto& d : diag.all())
            if (d.severity == Diagnostic::Severity::Error && d.pos.file == c.atFile && d.pos.line == c.line &&
                d.message.find(c.message) != std::string::npos)
                found = true;
        EXPECT_TRUE(found) << "expected " << c.atFile << ":" << c.line << ": " << c.message << "\ngot:\n"
                           << listed(diag);
    }
}

TEST(StoryCheck, UnreachableNodesAndUnknownPlaceholdersAreWarningsOnly) {
    Sources sources = testing::seedSources();
    sources.emplace_back("broken.story", "node 9000 text\nde: Hallo %nickname%\nen: Hello %nickname%\nnext: 9001\n"
                                         "node 9001 fadetext\nde: Später\nen: Later\ntext_id: later_key\n");
    Diagnostics diag;
    Story story = testing::loadChecked(sources, diag);
    EXPECT_FALSE(diag.hasErrors()) << listed(diag);
    // Language lines before an explicit key are filed under that key.
    EXPECT_EQ(story.node(9001)->payload["text_id"], "later_key");
    EXPECT_EQ(story.text("later_key")->byLanguage.at("en"), "Later");
    // 90010 is the key node 9001 would have used without text_id. It must not exist beside
    // later_key.
    EXPECT_EQ(story.text("90010"), nullptr);
    std::string all = listed(diag);
    EXPECT_NE(all.find("broken.story:1: warning: node 9000 is reached from no start node"), std::string::npos) << all;
    EXPECT_NE(all.find("broken.story:2: warning: text 90000 (de) holds %nickname%"), std::string::npos) << all;
}

TEST(StoryCheck, AssetCheckNamesWhatTheAssetFolderLacks) {
    Diagnostics diag;
    Story story = testing::loadChecked(testing::seedSources(), diag);
    // The process id keeps test processes that run at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("velna-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "graphics/content/pictures");
    std::filesystem::create_directories(dir / "sounds/anrufe");
    std::ofstream(dir / "graphics/content/pictures/lichtung.png") << "x";
    std::ofstream(dir / "sounds/anrufe/anruf1_de.mp3") << "x";
    // loadChecked does not look at assets; this separate call does, and adds its findings to the
    // same diag.
    StoryValidator(diag).checkAssets(story, dir);
    std::string all = listed(diag);
    EXPECT_EQ(all.find("picture lichtung"), std::string::npos) << all;
    EXPECT_EQ(all.find("anruf1_de"), std::string::npos) << all;
    EXPECT_NE(all.find("chapters/01_velna.story:77: error: sound herzschlag is not in sounds/"),
              std::string::npos)
        << all;
    // The German call was created above and the English one was not, so the file of each language
    // is checked by itself.
    EXPECT_NE(all.find("phone call anruf1_en is not in sounds/anrufe/"), std::string::npos) << all;
    EXPECT_NE(all.find("background stadt"), std::string::npos) << all;
    EXPECT_NE(all.find("graphics/content/chat_types/chat_gruppe/ is missing"), std::string::npos) << all;
    EXPECT_TRUE(diag.hasErrors()) << "what the story names and the build lacks fails the build";

    // Without its file, the picture is an error too.
    std::filesystem::remove(dir / "graphics/content/pictures/lichtung.png");
    // A new Diagnostics for the second run, so the message can only come from the picture that was
    // just removed.
    Diagnostics again;
    StoryValidator(again).checkAssets(story, dir);
    std::filesystem::remove_all(dir);
    EXPECT_NE(listed(again).find("error: picture lichtung is not in graphics/content/pictures/"),
              std::string::npos)
        << listed(again);
}

}  // namespace
}  // namespace tools::story

namespace tools::story {
namespace {

// A message right before a wait that names a duration, and a notification before a wait, must agree
// with how long the wait lasts in the game (a fifth longer than written from a minute up).
TEST(StoryCheck, AnnouncedWaitsMatchWhatThePlayerWaits) {
    // From a minute up, the written delay times 1.2 must match the words: 1000 s become 1200 s,
    // which is twenty minutes, while 1200 s become 1440 s and warn. 6000 s give the 2 hours and
    // 1500 s the half hour; 3600 s give 4320 s, not the 5400 s of an hour and a half. 59 s stay 59
    // s, close enough to a minute. A notification must fall on the stretched end: for 3000 s that
    // is 3600 s, so one at 3000 s warns.
    struct Case {
        const char* what;
        const char* en;
        int delayBusy;
        int notification;  // 0: none
        bool warns;
    } cases[] = {
        {"twenty minutes written as 1000 s", "Twenty minutes by tram.", 1000, 0, false},
        {"twenty minutes written as 1200 s", "Twenty minutes by tram.", 1200, 0, true},
        {"digits and hours", "Back in 2 hours.", 6000, 0, false},
        {"an hour and a half", "That'll take an hour and a half.", 3600, 0, true},
        {"half an hour", "Give me half an hour.", 1500, 0, false},
        {"short waits are not stretched", "One minute.", 59, 0, false},
        {"no duration named", "Wait for me.", 1200, 0, false},
        {"notification at the end of the wait", "Wait for me.", 3000, 3600, false},
        {"notification at the written delay", "Wait for me.", 3000, 3000, true},
    };
    for (const auto& c : cases) {
        Sources sources = testing::seedSources();
        // The English sentence fills the German line as well, because a text in one language only
        // would be an error.
        std::string snippet = "node 9000 text\nde: " + std::string(c.en) + "\nen: " + c.en + "\nnext: 9001\n";
        // Builds one of two chains: message, notification, wait or message, sound, wait. In the
        // second the sound sits between the message and the wait, so the check has to look past it
        // to give the expected warnings.
        if (c.notification)
            snippet += "node 9001 notification\ndelay_notification: " + std::to_string(c.notification) +
                       "\nde: Da\nen: Back\nnext: 9002\n";
        else
            snippet += "node 9001 sound\nfilename: herzschlag\nnext: 9002\n";
        snippet += "node 9002 delay\ndelay_busy: " + std::to_string(c.delayBusy) + "\n";
        sources.emplace_back("waits.story", snippet);
        Diagnostics diag;
        testing::loadChecked(sources, diag);
        EXPECT_FALSE(diag.hasErrors()) << c.what << "\n" << listed(diag);
        bool warned = false;
        // Nothing leads to node 9000, so each case also brings the warning about unreachable
        // nodes. It is left out by its wording, so that only a warning about the wait itself
        // counts.
        for (const auto& d : diag.all())
            if (d.severity == Diagnostic::Severity::Warning && d.pos.file == "waits.story" &&
                d.message.find("wait") != std::string::npos &&
                d.message.find("reached from no start") == std::string::npos)
                warned = true;
        EXPECT_EQ(warned, c.warns) << c.what << "\n" << listed(diag);
    }
}

// 0 means that the text names no definite duration: "a few minutes" and "Every minute counts."
// give 0, while "in a minute" counts as one and gives 60. Number words, digits and halves are
// read: zwölf Minuten is 12 times 60, so 720, and anderthalb Stunden is 1.5 times 3600, so 5400.
TEST(StoryCheck, NamedDurations) {
    const std::pair<const char*, double> cases[] = {
        {"Zwanzig Minuten bis zum Fischmarkt.", 1200},
        {"in 5 Stunden", 18000},
        {"eine halbe Stunde", 1800},
        {"anderthalb Stunden", 5400},
        {"an hour and a half", 5400},
        {"in a minute", 60},
        {"Every minute counts.", 0},
        {"a few minutes", 0},
        {"zwölf Minuten", 720},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(StoryValidator::namedDurationSeconds(text), seconds) << text;
}

}  // namespace
}  // namespace tools::story
