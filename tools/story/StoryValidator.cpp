// The checks of a whole story.
#include "tools/story/StoryValidator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>
#include <regex>
#include <set>
#include <unordered_map>

#include "tools/story/NodeTypes.h"

namespace tools::story {

namespace fs = std::filesystem;

// The list is built on the first call and shared from then on. checkTexts looks up each entry as a
// text key, so the spelling counts down to blanks and capitals, and a key added here becomes an
// error in every story that does not write it.
const std::vector<std::string>& StoryValidator::interfaceTextKeys() {
    static const std::vector<std::string> keys = {
        "benutzer_online", "user_offline", "waiting_skip_title", "waiting_skip_desc", "waiting_skip_notenough",
        "push_popup_title", "push_popup_content", "is_writing", "decision_text", "nutzt_kamera", "sendet_foto",
        "busy_minutes_singular", "busy_minutes_plural", "busy_hours_singular", "busy_hours_plural", "enter_name",
        "januar", "februar", "maerz", "april", "mai", "juni", "juli", "august", "september", "oktober",
        "november", "dezember", "sonntag", "montag", "dienstag", "mittwoch", "donnerstag", "freitag", "samstag",
        "heute", "gestern", "mainmenu_title", "sound", "push", "sprache", "ein", "aus", "weitere spiele",
        "support", "news zu velna", "Unsere Apps (Ads)", "currencyshop_desc", "Du hast zurzeit noch",
        "Duviduzos!", "fb_title", "fb_desc", "fb_link", "social_bewertung", "social_facebook", "social_weiter",
        "Ja", "Nein", "start_text", "wird_gewaehlt", "con_error", "con_error_1571"};
    return keys;
}

// checkChatTypes uses this list in both directions: every chat type must give each of these
// colours and may give no others. A new key therefore has to be added to all chat types along with
// this list.
const std::vector<std::string>& StoryValidator::colorKeys() {
    static const std::vector<std::string> keys = {
        "busy_label",         "chatbottom_input",     "chatbottom_input_prompt", "decision",
        "decision_label",     "header_busy",          "header_on",               "header_user",
        "menu_button_active", "menu_button_inactive", "menu_text",               "message_day",
        "message_left",       "message_right",        "message_time",            "texttospeech"};
    return keys;
}

void StoryValidator::validate(const Story& story, const std::string& sourceFolder) {
    for (const auto& node : story.nodes) checkNode(story, node);
    checkTexts(story, sourceFolder);
    checkChatTypes(story, sourceFolder);
    checkReachable(story, sourceFolder);
    checkAnnouncedWaits(story);
}

void StoryValidator::checkNode(const Story& story, const Node& node) {
    const NodeType* type = findNodeType(node.type);
    if (!type || story.faultyNodes.count(node.id)) return;  // reported by the loader
    // Gives the position noted for a key, or the node's own position when the key has none, so
    // every message gets a place.
    auto at = [&](const std::string& key) {
        auto it = node.keyPos.find(key);
        return it == node.keyPos.end() ? node.pos : it->second;
    };
    const std::string self = "node " + std::to_string(node.id) + " (" + node.type + ")";

    // A key the type does not allow is reported once and its value is not looked at further. For
    // the others checkForm yields nothing when the value is fine, or else the end of the sentence
    // that starts with the node and the key.
    for (const auto& [key, value] : node.payload.items()) {
        if (!typeAllowsKey(*type, key)) {
            m_diag.error(at(key), self + ": a " + node.type + " node does not use \"" + key + "\"");
            continue;
        }
        if (auto wrong = checkForm(keyForm(key), value)) m_diag.error(at(key), self + ": " + key + " " + *wrong);
    }
    // Only the presence of the key matters here, as the form of its value was checked in the loop
    // above.
    for (const auto& key : type->required)
        if (!node.payload.contains(key)) {
            // Translates the payload key into what the writer has to type. The first match wins,
            // so the case for condition must stay ahead of the general one for variable_id, or a
            // condition would be told to write an input line.
            std::string how = key == "text_id" ? " (write its text as de: and en: lines)"
                              : key == "title_id" ? " (write title.de: and title.en: lines)"
                              : key == "variable_id" && node.type == "condition" ? " (write if: VARIABLE OP VALUE)"
                              : key == "variable_id" ? " (write input: VARIABLE)"
                              : key == "type_id" ? " (write switch_to: CHATTYPE)"
                                                 : "";
            m_diag.error(node.pos, self + " needs " + key + how);
        }
    // An end node without children may leave next_chapter_id out, which is why the type's required
    // list cannot express this rule.
    if (node.type == "chapterend" && !node.children.empty() && !node.payload.contains("next_chapter_id"))
        m_diag.error(node.pos, self + " has children and so needs next_chapter_id, the chapter it leads into");

    for (const auto& key : {"text_id", "title_id", "text_busy_id"}) {
        // Both tests come before the read: get<std::string>() throws on a JSON value of another
        // type, and operator[] on a const object needs the key to exist.
        if (!node.payload.contains(key) || !node.payload[key].is_string()) continue;
        const Text* t = story.text(node.payload[key].get<std::string>());
        // A Text entry alone proves nothing, because a key can have an entry without any language
        // written for it.
        if (!t || t->byLanguage.empty())
            m_diag.error(at(key), self + ": " + key + " names no text: " + node.payload[key].get<std::string>());
    }

    // A child listed in faultyNodes counts as defined, so one bad block does not cause a further
    // error at each node that leads to it.
    for (int64_t child : node.children)
        if (!story.node(child) && !story.faultyNodes.count(child))
            m_diag.error(at("children"),
                         self + ": next names node " + std::to_string(child) + ", which is not defined");

    // A value that readNumber cannot read is passed over here. The type warning matches
    // checkTexts, which accepts only variables of type input as placeholders.
    if (node.payload.contains("variable_id")) {
        if (auto id = readNumber(node.payload["variable_id"])) {
            const Variable* v = story.variableById(static_cast<int64_t>(*id));
            if (!v)
                m_diag.error(at("variable_id"), self + ": variable " + node.payload["variable_id"].dump() + " is not defined");
            else if (node.type == "input" && v->type != "input")
                m_diag.warning(at("variable_id"), self + ": variable " + v->name + " has type " + v->type +
                                                      "; only variables of type input are filled into texts");
        }
    }
    if (node.payload.contains("variables") && node.payload["variables"].is_array())
        for (const auto& c : node.payload["variables"]) {
            // contains() is false for an entry that is not an object, so odd entries of the array
            // are skipped instead of throwing.
            auto id = c.contains("variable_id") ? readNumber(c["variable_id"]) : std::nullopt;
            if (id && !story.variableById(static_cast<int64_t>(*id)))
                m_diag.error(at("variables"), self + ": changes variable " + c["variable_id"].dump() + ", which is not defined");
        }
    if (node.type == "chattype" && node.payload.contains("type_id"))
        if (auto id = readNumber(node.payload["type_id"]); id && !story.chatType(static_cast<int64_t>(*id)))
            m_diag.error(at("type_id"), self + ": chat type " + node.payload["type_id"].dump() + " is not defined");
    // Zero is a valid target meaning all sounds, so it is let through before the lookup. Any other
    // number must be the id of an existing node of type sound.
    if (node.type == "soundoff" && node.payload.contains("fadesound"))
        if (auto id = readNumber(node.payload["fadesound"]); id && *id != 0) {
            const Node* target = story.node(static_cast<int64_t>(*id));
            if (!target || target->type != "sound")
                m_diag.error(at("fadesound"), self + ": fadesound names node " + node.payload["fadesound"].dump() +
                                                  ", which is no sound node (0 fades all sounds)");
        }

    // Several children are either one choice (decisions) or one branch (conditions); the engine makes
    // every child current at once, so a mixture shows up as a broken step.
    if (node.children.size() > 1) {
        std::set<std::string> kinds;
        for (int64_t child : node.children)
            if (const Node* c = story.node(child)) kinds.insert(c->type);
        // The set holds each child type once. Two decisions give one kind and pass; a decision and
        // a text give two kinds and warn; two texts give one kind but warn too, as it is neither
        // decision nor condition. Undefined children add no kind, since they were reported above.
        if (kinds.size() > 1 || (kinds.size() == 1 && *kinds.begin() != "decision" && *kinds.begin() != "condition"))
            m_diag.warning(at("children"), self + " has several children that are neither all decisions nor all "
                                                  "conditions");
    }
}

void StoryValidator::checkTexts(const Story& story, const std::string& sourceFolder) {
    for (const auto& t : story.texts) {
        if (t.byLanguage.empty()) continue;  // a key that nothing writes; reported where it is used
        for (const auto& lang : languages())
            if (!t.byLanguage.count(lang)) m_diag.error(t.pos, "text " + t.key + " has no " + lang + " text");
    }

    // Missing keys are collected first and reported as one error, so a new story does not start
    // with one message for every screen text.
    std::vector<std::string> missing;
    for (const auto& key : interfaceTextKeys()) {
        const Text* t = story.text(key);
        if (!t || t->byLanguage.empty()) missing.push_back(key);
    }
    if (!missing.empty()) {
        std::string list;
        for (const auto& k : missing) list += (list.empty() ? "\"" : ", \"") + k + "\"";
        m_diag.error({sourceFolder, 0}, "texts the app's screens need are not written: " + list);
    }

    // The skip offer fills its first "%s" with the price and then "%s1" with the balance.
    for (const auto& key : {"waiting_skip_desc", "waiting_skip_notenough"})
        if (const Text* t = story.text(key))
            for (const auto& [lang, text] : t->byLanguage) {
                // Searching for "%s" also finds the start of "%s1", so equal positions mean that
                // no plain "%s" comes earlier. "Costs %s, you have %s1" gives 6 and 19 and passes;
                // "You have %s1 of %s" gives 9 and 9 and is an error. A text without "%s1" is not
                // checked.
                auto s1 = text.find("%s1");
                auto s = text.find("%s");
                if (s1 != std::string::npos && s == s1)
                    m_diag.error(t->langPos.at(lang), "text " + std::string(key) + " (" + lang +
                                                          ") must hold %s (the price) before %s1 (the balance)");
            }

    for (const auto& pool : {"new", "old"}) {
        // Reminder keys are numbered from 1 and counting ends at the first number not found: with
        // 1, 2 and 4 the count is 2. Below, only the difference between none and some matters.
        int count = 0;
        while (story.text(reminderKey(pool, count + 1))) ++count;
        if (count == 0) {
            m_diag.error({sourceFolder, 0}, "no reminder texts " + reminderKey(pool, 1) + " ... are written");
            continue;
        }
        // This pointer cannot be null, because a count of at least 1 means that this very key was
        // found.
        const Text* first = story.text(reminderKey(pool, 1));
        for (const auto& [lang, text] : first->byLanguage)
            if (text.find("%username%") != std::string::npos)
                m_diag.error(first->langPos.at(lang), "the first reminder text of each pool is sent when no name is "
                                                      "known and must not hold %username%");
    }

    // Names that may stand between percent signs without a warning. The two short ones are needed
    // because marks written back to back, as in "%s%s1", match the pattern below as "%s%".
    std::set<std::string> known = {"delay_countdown", "s", "s1"};
    for (const auto& v : story.variables)
        if (v.type == "input") known.insert(v.name);
    // A placeholder needs a percent sign on both sides and a name that does not begin with a
    // digit, so "50% off" is ordinary text. The regex is static because compiling it is slow and
    // the iterators below keep a pointer to it.
    static const std::regex placeholder(R"(%([A-Za-z_][A-Za-z0-9_]*)%)");
    for (const auto& t : story.texts)
        for (const auto& [lang, text] : t.byLanguage)
            for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
                if (!known.count((*it)[1].str()))
                    m_diag.warning(t.langPos.at(lang), "text " + t.key + " (" + lang + ") holds " + (*it)[0].str() +
                                                           ", which is no input variable and is shown as written");
}

void StoryValidator::checkChatTypes(const Story& story, const std::string& sourceFolder) {
    int active = 0;
    for (const auto& c : story.chatTypes) {
        active += c.active;
        // This loop finds colours that are missing and the next one finds colours that are not
        // known. A misspelt key therefore gives two errors, one from each.
        for (const auto& key : colorKeys())
            if (!c.colors.contains(key)) m_diag.error(c.pos, "chat type " + c.name + " has no colour " + key);
        for (const auto& [key, value] : c.colors.items()) {
            const auto& keys = colorKeys();
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                m_diag.error(c.pos, "chat type " + c.name + ": unknown colour key " + key);
        }
    }
    // With no chat types at all, the count is 0 and the source folder is the place of the error,
    // since front() must not be called on an empty vector.
    if (active != 1)
        m_diag.error(story.chatTypes.empty() ? SourcePos{sourceFolder, 0} : story.chatTypes.front().pos,
                     "exactly one chat type must be active, found " + std::to_string(active));
    for (int64_t id = 1; id <= 7; ++id)
        if (!story.chatType(id))
            m_diag.error({sourceFolder, 0}, "chat type " + std::to_string(id) + " is missing; the app ships seven, ids 1 to 7");
    for (const auto& c : story.chatTypes)
        if (c.id > 7) m_diag.error(c.pos, "chat type ids run from 1 to 7");
    // If chat type 1 does not exist, nothing is said here, because the loop over the seven ids has
    // already reported it.
    if (const ChatType* own = story.chatType(1); own && !own->defaultType)
        m_diag.error(own->pos, "chat type 1 is the heroine's own chat and needs default_type 1");
}

// Walks the graph breadth first from all start nodes together and then warns about each node the
// walk did not meet. Conditions are not evaluated: every child counts as reachable, whatever the
// variables hold.
void StoryValidator::checkReachable(const Story& story, const std::string& sourceFolder) {
    std::set<int64_t> seen;
    std::deque<int64_t> todo;
    for (const auto& n : story.nodes)
        if (n.type == "start") {
            seen.insert(n.id);
            todo.push_back(n.id);
        }
    if (todo.empty()) {
        m_diag.error({sourceFolder, 0}, "the story has no start node");
        // Without a start node every node would be unreached, so the one error stands in for a
        // warning on each of them.
        return;
    }
    while (!todo.empty()) {
        const Node* n = story.node(todo.front());
        todo.pop_front();
        // Ids of undefined children get into the queue as well. They lead nowhere, and checkNode
        // has reported them.
        if (!n) continue;
        // An id is marked when it is queued, not when it is visited. Each id thus enters the queue
        // once, and the walk ends even when nodes form a loop.
        for (int64_t child : n->children)
            if (seen.insert(child).second) todo.push_back(child);
    }
    for (const auto& n : story.nodes)
        if (!seen.count(n.id))
            m_diag.warning(n.pos, "node " + std::to_string(n.id) + " is reached from no start node");
}

// Finds the first duration it understands in an English or German text and returns it in seconds,
// or 0 when there is none. checkAnnouncedWaits relies on 0 to mean that the text names no time.
double StoryValidator::namedDurationSeconds(const std::string& written) {
    std::string text;
    // Only A to Z are lowered, independent of the locale. The bytes of umlauts stay as they are,
    // so they still match the lower-case words in the tables below.
    for (char c : written) text += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Halves first, so "an hour and a half" is not read as one hour.
    static const std::vector<std::pair<std::regex, double>> halves = {
        {std::regex(R"(\b(an|one) hour and a half\b|\b(anderthalb|eineinhalb) stunden\b)"), 5400},
        {std::regex(R"(\bhalf an hour\b|\bhalbe[nr]? stunde\b)"), 1800},
    };
    // "half an hour" contains "an hour", which the general pattern further down would read as 3600
    // seconds instead of 1800.
    for (const auto& [re, seconds] : halves)
        if (std::regex_search(text, re)) return seconds;
    // Number words that can stand before a unit. A word not listed counts as no number, so the
    // search moves on to the next amount in the text.
    static const std::map<std::string, double> numbers = {
        {"a", 1},         {"an", 1},          {"one", 1},
        {"ein", 1},       {"eine", 1},        {"einer", 1},
        {"einen", 1},     {"two", 2},         {"zwei", 2},
        {"three", 3},     {"drei", 3},        {"four", 4},
        {"vier", 4},      {"five", 5},        {"fünf", 5},
        {"six", 6},       {"sechs", 6},       {"seven", 7},
        {"sieben", 7},    {"eight", 8},       {"acht", 8},
        {"nine", 9},      {"neun", 9},        {"ten", 10},
        {"zehn", 10},     {"eleven", 11},     {"elf", 11},
        {"twelve", 12},   {"zwölf", 12},      {"fifteen", 15},
        {"fünfzehn", 15}, {"twenty", 20},     {"zwanzig", 20},
        {"thirty", 30},   {"dreißig", 30},    {"forty", 40},
        {"vierzig", 40},  {"forty-five", 45}, {"fünfundvierzig", 45},
        {"sixty", 60},    {"sechzig", 60}};
    // Amount and unit must be separated by exactly one blank, and the unit must be written out: "5
    // minutes" is found, "5 min" is not.
    static const std::regex amount(R"((\d+|[a-zäöüß-]+) (minutes?|minuten?|hours?|stunden?)\b)");
    for (std::sregex_iterator it(text.begin(), text.end(), amount), end; it != end; ++it) {
        const std::string word = (*it)[1].str();
        double count = 0;
        // The cast is needed because isdigit is undefined for negative values, and the first byte
        // of an umlaut is negative where char is signed.
        if (std::isdigit(static_cast<unsigned char>(word[0])))
            count = std::stod(word);
        else if (auto n = numbers.find(word); n != numbers.end())
            count = n->second;
        // In "a few minutes, maybe two hours" the first match is "few minutes", which has no
        // number and is passed over; the second gives 2 * 3600 = 7200.
        if (count <= 0) continue;
        // The pattern allows only minutes and hours, so the first letters are enough: "h" or "st"
        // means hours and the rest are minutes.
        const bool hours = (*it)[2].str().rfind("h", 0) == 0 || (*it)[2].str().rfind("st", 0) == 0;
        return count * (hours ? 3600 : 60);
    }
    return 0;
}

// Compares each busy wait with what the player was told about it. From the waiting node it climbs
// through single parents to the last message and checks the duration named there, and the delay of
// notifications on the way, against the time the wait really takes.
void StoryValidator::checkAnnouncedWaits(const Story& story) {
    // Nodes only know their children, so the reverse links are gathered once for the climb below.
    std::unordered_map<int64_t, std::vector<int64_t>> parents;
    for (const auto& n : story.nodes)
        for (int64_t child : n.children) parents[child].push_back(n.id);
    auto waitOf = [](const Node& n) -> double {
        auto it = n.payload.find("delay_busy");
        return it != n.payload.end() && it->is_number() ? it->get<double>() : 0;
    };
    // Nodes that pass between a message and the wait it announces without being read.
    static const std::set<std::string> silent = {"sound",        "soundoff", "bgsound", "bgchange",
                                                 "notification", "payment",  "social"};
    // Whole minutes are printed without decimals, others cut to four characters: 300 seconds give
    // "5", 90 seconds give "1.50".
    auto minutes = [](double seconds) {
        const double m = seconds / 60;
        return m == static_cast<int64_t>(m) ? std::to_string(static_cast<int64_t>(m))
                                            : std::to_string(m).substr(0, 4);
    };
    // The allowed gap is one minute or a tenth of the second value, whichever is larger. A wait of
    // 300 seconds accepts 240 to 360, one of 3600 accepts 3240 to 3960.
    auto differs = [](double a, double b) { return std::abs(a - b) > std::max(60.0, 0.1 * b); };
    for (const auto& n : story.nodes) {
        if (story.faultyNodes.count(n.id)) continue;
        const double written = waitOf(n);
        if (written <= 0) continue;
        // Messages are compared with the played time, not the written one. By the rule in the
        // hint, a written 600 plays 720 seconds; a text saying "ten minutes" is then off by 120,
        // more than the allowed 72, and warns. A written 500 plays 600 and fits.
        const double played = playedWaitSeconds(written);
        const std::string wait =
            "node " + std::to_string(n.id) + " (delay_busy " + minutes(written) + " min)";
        const std::string hint = written >= 60
                                     ? "; waits of a minute or more last a fifth longer than written (write "
                                       "delay_busy as the duration meant divided by 1.2)"
                                     : "";
        // The message the player reads last before the wait.
        const Node* at = &n;
        // The limit of eight steps keeps the climb from running forever when silent nodes form a
        // loop.
        for (int steps = 0; steps < 8; ++steps) {
            auto p = parents.find(at->id);
            // With several parents it is open which message was read before the wait, and with
            // none there is no message, so nothing is compared.
            if (p == parents.end() || p->second.size() != 1) break;
            const Node* parent = story.node(p->second.front());
            if (!parent) break;
            // This must come before the test for silent types, since a notification is one of
            // them: it is checked against the wait and then climbed past to the message above it.
            if (parent->type == "notification") {
                auto d = parent->payload.find("delay_notification");
                if (d != parent->payload.end() && d->is_number() && differs(d->get<double>(), played))
                    m_diag.warning(parent->pos, "node " + std::to_string(parent->id) +
                                                    " (notification) fires after " +
                                                    minutes(d->get<double>()) + " min, but the wait of " +
                                                    wait + " ends after " + minutes(played) + " min" + hint);
            }
            if (silent.count(parent->type)) {
                at = parent;
                continue;
            }
            if (parent->type == "text" || parent->type == "textuser") {
                auto key = parent->payload.find("text_id");
                const Text* t = key == parent->payload.end()
                                    ? nullptr
                                    : story.text(key->is_string() ? key->get<std::string>() : key->dump());
                if (t)
                    for (const auto& [lang, words] : t->byLanguage) {
                        // Each language is judged on its own, so a wrong number in one translation
                        // is found even if the other is right. Texts that name no duration are
                        // left alone.
                        const double named = namedDurationSeconds(words);
                        if (named > 0 && differs(named, played)) {
                            auto pos = t->langPos.find(lang);
                            m_diag.warning(pos == t->langPos.end() ? parent->pos : pos->second,
                                           "node " + std::to_string(parent->id) + " (" + lang + ") names " +
                                               minutes(named) + " min, but the wait it announces, " + wait +
                                               ", lasts " + minutes(played) + " min" + hint);
                        }
                    }
            }
            // Reached for any parent that is not silent, so only the nearest one is looked at,
            // whether or not it was a message.
            break;
        }
    }
}

// Lists the asset folder once and then looks up the names used by nodes and chat types in that
// list, without touching the disk again for each asset.
void StoryValidator::checkAssets(const Story& story, const fs::path& assetsFolder) {
    // Every file under the folder, by folder relative to assets/ and asset name (file name without
    // extension), which is how the app finds them.
    std::set<std::pair<std::string, std::string>> present;
    std::error_code ec;
    // The overload with an error code reports a missing folder as false instead of throwing.
    // Returning here avoids an error for each asset the story names.
    if (!fs::is_directory(assetsFolder, ec)) {
        m_diag.warning({assetsFolder.string(), 0}, "the asset folder does not exist; assets are not checked");
        return;
    }
    for (auto it = fs::recursive_directory_iterator(assetsFolder, ec); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file()) continue;
        // generic_string() gives forward slashes on every platform, which the folder names below
        // rely on. The file sounds/door.ogg is stored as the pair "sounds" and "door".
        auto rel = fs::relative(it->path().parent_path(), assetsFolder).generic_string();
        present.insert({rel, it->path().stem().string()});
    }
    auto has = [&](const std::string& folder, const std::string& name) { return present.count({folder, name}) > 0; };
    // True when at least one file lies in the folder or below it. The added slash keeps a folder
    // named blue2 from passing for blue.
    auto hasUnder = [&](const std::string& prefix) {
        for (const auto& [folder, name] : present)
            if (folder == prefix || folder.rfind(prefix + "/", 0) == 0) return true;
        return false;
    };
    for (const auto& n : story.nodes) {
        // Returns an empty string when the key is missing or not a string; the checks below skip
        // empty names.
        auto name = [&](const char* key) {
            return n.payload.contains(key) && n.payload[key].is_string() ? n.payload[key].get<std::string>()
                                                                         : std::string();
        };
        auto pos = n.keyPos.count("filename") ? n.keyPos.at("filename") : n.pos;
        if (n.type == "image" && !name("filename").empty() &&
            !has("graphics/content/pictures", name("filename")))
            m_diag.error(pos, "picture " + name("filename") + " is not in graphics/content/pictures/");
        if ((n.type == "sound" || n.type == "bgsound") && !name("filename").empty() &&
            !has("sounds", name("filename")))
            m_diag.error(pos, "sound " + name("filename") + " is not in sounds/");
        // A call is needed once per language, with the language code added to the name: filename
        // "mum" asks for "mum_de" when de is one of languages().
        if (n.type == "anruf" && !name("filename").empty())
            for (const auto& lang : languages())
                if (!has("sounds/anrufe", name("filename") + "_" + lang))
                    m_diag.error(pos,
                                 "phone call " + name("filename") + "_" + lang + " is not in sounds/anrufe/");
        // The path "default" is accepted without a file of that name. The error points to the path
        // line, because this type's asset is not named by filename.
        if (n.type == "bgchange" && !name("path").empty() && name("path") != "default" &&
            !has("graphics/content/bgs", name("path")))
            m_diag.error(n.keyPos.count("path") ? n.keyPos.at("path") : n.pos,
                         "background " + name("path") + " is not in graphics/content/bgs/");
    }
    // Only the presence of some file in the atlas folder is checked, not which images it holds. A
    // chat type without an atlas is skipped.
    for (const auto& c : story.chatTypes)
        if (!c.atlas.empty() && !hasUnder("graphics/content/chat_types/" + c.atlas))
            m_diag.error(c.pos,
                         "chat type atlas folder graphics/content/chat_types/" + c.atlas + "/ is missing");
}

}  // namespace tools::story
