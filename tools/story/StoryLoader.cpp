// Interpretation of the parsed blocks: nodes, texts, variables, chat types and side tables.
#include "tools/story/StoryLoader.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/story/NodeTypes.h"

namespace tools::story {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace {

// Used in messages about duplicates to point at the first definition.
std::string where(const SourcePos& pos) { return pos.file + ":" + std::to_string(pos.line); }

// Commas count as blanks, so "3, 4,5" and "3 4 5" both give 3, 4 and 5, and an empty value gives
// an empty list. Whether the words are ids is left to parseId.
std::vector<std::string> splitIds(const std::string& s) {
    std::string t = s;
    std::replace(t.begin(), t.end(), ',', ' ');
    std::istringstream in(t);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool isLanguage(const std::string& s) {
    const auto& l = languages();
    return std::find(l.begin(), l.end(), s) != l.end();
}

// "title.de" -> ("title", "de"); "de" -> ("", "de"); anything else -> nothing.
std::optional<std::pair<std::string, std::string>> textProp(const std::string& key) {
    // With a dot the parts are returned unchecked: color.red gives ("color", "red"). Callers must
    // test the first part themselves, and addText tests the language.
    auto dot = key.find('.');
    if (dot == std::string::npos) {
        // Two lower-case letters are enough, known language or not, so that "fr" reaches addText
        // and is reported as an unknown language. "if" is kept out because loadNode reads it as a
        // test.
        if (key.size() == 2 && std::all_of(key.begin(), key.end(), ::islower) && key != "id" && key != "if" &&
            key != "x" && key != "y")
            return std::make_pair(std::string(), key);
        return std::nullopt;
    }
    return std::make_pair(key.substr(0, dot), key.substr(dot + 1));
}

// The columns of the side tables, with whether each holds a number.
struct ColumnSpec {
    const char* name;
    bool integer;
};

// The list serves twice in loadTableRow: it names the lines a block may hold and the columns it
// must end up with. A kind other than achievement or reward gets the ad columns, so the caller has
// to pass one of the three.
const std::vector<ColumnSpec>& columnsOf(const std::string& kind) {
    static const std::vector<ColumnSpec> achievement = {
        {"title_id", true}, {"velna_points", true}, {"chapter_id", true}};
    static const std::vector<ColumnSpec> reward = {{"kind", false},    {"points_needed", true}, {"file_name", false},
                                                   {"file_ext", false}, {"sort", true},          {"title_id", true},
                                                   {"desc_id", true}};
    static const std::vector<ColumnSpec> ad = {
        {"db_id", true},          {"title_de", false},     {"title_en", false},    {"description_de", false},
        {"description_en", false}, {"image_path", false},  {"image_name", false},  {"image_width", false},
        {"image_height", false},  {"banner_path", false},  {"banner_name", false}, {"link_ios", false},
        {"link_android", false}};
    if (kind == "achievement") return achievement;
    if (kind == "reward") return reward;
    return ad;
}

}  // namespace

// Turns a written value into JSON: 12 becomes a number, 12 in quotes a text, true a boolean. What
// matches no pattern stays text, among it 1e3 and an empty value. error may be null; when a
// message is set, the value is still returned as text so that the caller can go on.
ojson StoryLoader::parseLiteral(const std::string& value, std::string* error) {
    if (!value.empty() && value.front() == '"') {
        try {
            // The whole value must be one JSON text. Anything after the closing quote makes parse
            // throw, and control then reaches the message below.
            auto j = ojson::parse(value);
            if (j.is_string()) return j;
        } catch (const std::exception&) {
        }
        if (error) *error = "badly quoted text " + value + " (quotes and backslashes inside need a backslash)";
        return ojson(value);
    }
    static const std::regex integer(R"(-?[0-9]+)");
    // Digits are needed after the point but not before it: .5 and -0.25 match, while "5." stays
    // text.
    static const std::regex decimal(R"(-?[0-9]*\.[0-9]+)");
    if (std::regex_match(value, integer)) {
        try {
            // Leading zeros are lost here, 007 becoming 7; a writer who needs them has to quote
            // the value.
            return ojson(std::stoll(value));
        } catch (const std::exception&) {
            // The game keeps whole numbers in 64 bits; a larger one would be cut to another value.
            if (error) *error = "the number " + value + " is out of range (a 64-bit whole number)";
            return ojson(value);
        }
    }
    if (std::regex_match(value, decimal)) {
        try {
            return ojson(std::stod(value));
        } catch (const std::exception&) {
            return ojson(value);  // beyond a double: kept as text, and the form checks say what is wrong
        }
    }
    if (value == "true") return ojson(true);
    if (value == "false") return ojson(false);
    return ojson(value);
}

std::optional<int64_t> StoryLoader::parseId(const std::string& word, const SourcePos& pos, const std::string& what) {
    // At most 16 digits, so the stoll below cannot overflow. Leading zeros are refused, which
    // gives each id a single spelling.
    static const std::regex positive(R"([1-9][0-9]{0,15})");
    if (!std::regex_match(word, positive)) {
        m_diag.error(pos, what + " must be a whole number above 0, found \"" + word + "\"");
        return std::nullopt;
    }
    return std::stoll(word);
}

// Reads the files and hands their contents to loadSources. A missing folder gives an empty story
// and an error in the diagnostics, so the result alone does not tell success from failure.
Story StoryLoader::loadFolder(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        m_diag.error({folder.string(), 0}, "the story source folder does not exist");
        return {};
    }
    std::vector<fs::path> paths;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && it->path().extension() == ".story") paths.push_back(it->path());
    // The file system lists files in no fixed order. Sorting keeps the order of nodes and texts,
    // and which of two duplicates counts as the first, the same from run to run.
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) m_diag.error({folder.string(), 0}, "the folder holds no .story files");
    for (const auto& p : paths) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        // A file that cannot be opened leaves the stream failed without reaching its end. It is
        // reported and the remaining files are still read.
        if (!in && !in.eof()) {
            m_diag.error({p.string(), 0}, "cannot be read");
            continue;
        }
        files.emplace_back(p.string(), content.str());
    }
    return loadSources(files);
}

// The returned story holds whatever could be read even when errors were found, so the caller must
// ask the diagnostics before using it.
Story StoryLoader::loadSources(const std::vector<std::pair<std::string, std::string>>& files) {
    Story story;
    std::vector<std::vector<Block>> parsed;
    for (const auto& [name, content] : files) parsed.push_back(SourceParser::parse(content, name, m_diag));

    // Everything nodes refer to by name comes first, wherever it is written.
    for (const auto& blocks : parsed)
        for (const auto& b : blocks) {
            if (b.kind == "text") loadText(b, story);
            else if (b.kind == "variable") loadVariable(b, story);
            else if (b.kind == "chattype") loadChatType(b, story);
            else if (b.kind == "achievement" || b.kind == "reward" || b.kind == "ad") loadTableRow(b, story);
        }
    // Has to wait until the loop above is done, since a chat type may take its colours from one in
    // a later file.
    resolveColorBases(story);

    for (const auto& blocks : parsed) {
        // Declared inside the loop over files, so each file starts again at chapter 1. A header
        // then holds for the nodes below it in the same file.
        int chapter = 1;
        for (const auto& b : blocks) {
            if (b.kind == "chapter") {
                // After a broken header the chapter before it stays in force for the nodes that
                // follow.
                if (b.args.size() != 1) {
                    m_diag.error(b.pos, "a chapter header is \"chapter NUMBER\"");
                    continue;
                }
                if (auto id = parseId(b.args[0], b.pos, "the chapter number")) chapter = static_cast<int>(*id);
                for (const auto& p : b.props)
                    if (p.key != "title") m_diag.error(p.pos, "a chapter has only a title, not \"" + p.key + "\"");
            } else if (b.kind == "node") {
                // loadNode returns nothing, so a grown error count is the sign that the block had
                // a mistake. Warnings do not raise it.
                const int before = m_diag.errorCount();
                loadNode(b, chapter, story);
                static const std::regex id(R"([1-9][0-9]{0,15})");
                // The id is matched again because loadNode may have failed on the id itself, and
                // stoll would throw on a word that is no number. A second node with a used id
                // marks that id as faulty too.
                if (m_diag.errorCount() > before && !b.args.empty() && std::regex_match(b.args[0], id))
                    story.faultyNodes.insert(std::stoll(b.args[0]));
            }
        }
    }
    return story;
}

void StoryLoader::addText(Story& story, const std::string& key, const std::string& lang, const std::string& text,
                          const SourcePos& pos) {
    if (!isLanguage(lang)) {
        m_diag.error(pos, "unknown language \"" + lang + "\" (texts are written in de and en)");
        return;
    }
    // Makes sure the key has an index. Without it, textIndex[key] would insert 0 and hand out the
    // first text of the story.
    noteTextUse(story, key, pos);
    auto& t = story.texts[story.textIndex[key]];
    // The first text stays when a language is written twice. Text blocks are loaded before nodes,
    // so a clash between the two is reported at the node's line.
    if (t.byLanguage.count(lang)) {
        m_diag.error(pos, "text " + key + " (" + lang + ") is already written at " + where(t.langPos[lang]));
        return;
    }
    t.byLanguage[lang] = text;
    t.langPos[lang] = pos;
}

// The first mention of a key decides its place in texts and its pos; later calls change nothing.
// The index is the size before push_back, which is the slot the new text lands in.
void StoryLoader::noteTextUse(Story& story, const std::string& key, const SourcePos& pos) {
    if (story.textIndex.count(key)) return;
    story.textIndex[key] = story.texts.size();
    Text t;
    t.key = key;
    t.pos = pos;
    story.texts.push_back(std::move(t));
}

void StoryLoader::loadText(const Block& b, Story& story) {
    if (b.rest.empty()) {
        m_diag.error(b.pos, "a text header is \"text KEY\"");
        return;
    }
    // A key written twice is reported per language line, where the second text stands.
    noteTextUse(story, b.rest, b.pos);
    for (const auto& p : b.props) {
        auto tp = textProp(p.key);
        // title.de has a first part and is refused here, while a bare two-letter key goes on to
        // addText, which knows the languages.
        if (!tp || !tp->first.empty()) {
            m_diag.error(p.pos, "a text block holds only language lines (de: ..., en: ...), not \"" + p.key + "\"");
            continue;
        }
        addText(story, b.rest, tp->second, p.value, p.pos);
    }
}

void StoryLoader::loadVariable(const Block& b, Story& story) {
    if (b.args.size() != 2) {
        m_diag.error(b.pos, "a variable header is \"variable ID NAME\"");
        return;
    }
    auto id = parseId(b.args[0], b.pos, "the variable id");
    if (!id) return;
    // A duplicate is reported but still added below, so nodes that use its name do not bring up
    // further "unknown variable" errors. Lookups in Story return the first match.
    for (const auto& v : story.variables) {
        if (v.id == *id) m_diag.error(b.pos, "variable id " + b.args[0] + " is already used at " + where(v.pos));
        if (v.name == b.args[1]) m_diag.error(b.pos, "variable " + v.name + " is already defined at " + where(v.pos));
    }
    Variable v;
    v.id = *id;
    v.name = b.args[1];
    v.pos = b.pos;
    bool hasType = false;
    for (const auto& p : b.props) {
        if (p.key == "type") {
            v.type = p.value;
            // An empty type line counts as no type, and the check after the loop reports it.
            hasType = !p.value.empty();
        } else if (p.key == "value") {
            std::string err;
            auto lit = parseLiteral(p.value, &err);
            if (!err.empty()) m_diag.error(p.pos, err);
            // The value is kept as text in its normal form: 007 is stored as 7 and true as true,
            // while a quoted text loses its quotes and keeps its characters.
            v.value = lit.is_string() ? lit.get<std::string>() : lit.dump();
        } else {
            m_diag.error(p.pos, "a variable has a type and a value, not \"" + p.key + "\"");
        }
    }
    if (!hasType) m_diag.error(b.pos, "variable " + v.name + " needs a type (input for typed values, else any word)");
    story.variables.push_back(std::move(v));
}

void StoryLoader::loadChatType(const Block& b, Story& story) {
    if (b.args.size() != 2) {
        m_diag.error(b.pos, "a chat type header is \"chattype ID NAME\"");
        return;
    }
    auto id = parseId(b.args[0], b.pos, "the chat type id");
    if (!id) return;
    for (const auto& c : story.chatTypes) {
        if (c.id == *id) m_diag.error(b.pos, "chat type " + b.args[0] + " is already defined at " + where(c.pos));
        if (c.name == b.args[1])
            m_diag.error(b.pos, "chat type name " + c.name + " is already used at " + where(c.pos));
    }
    ChatType c;
    c.id = *id;
    c.name = b.args[1];
    c.pos = b.pos;
    static const std::regex color(R"(0x[0-9a-fA-F]{6})");
    for (const auto& p : b.props) {
        if (p.key == "username_left") c.usernameLeft = p.value;
        else if (p.key == "username_right") c.usernameRight = p.value;
        else if (p.key == "atlas") c.atlas = p.value;
        else if (p.key == "active" || p.key == "default_type") {
            if (p.value != "0" && p.value != "1") {
                m_diag.error(p.pos, p.key + " must be 0 or 1, found \"" + p.value + "\"");
                continue;
            }
            (p.key == "active" ? c.active : c.defaultType) = p.value == "1";
        } else if (p.key == "colors_from") {
            // The base is merely noted here, as it may not be loaded yet; resolveColorBases does
            // the copying. The position is kept for its error messages.
            if (auto base = parseId(p.value, p.pos, "colors_from")) m_colorBase[c.id] = {*base, p.pos};
        } else if (p.key.rfind("color.", 0) == 0) {
            if (!std::regex_match(p.value, color)) {
                m_diag.error(p.pos, "a colour is written 0x and six hexadecimal digits, found \"" + p.value + "\"");
                continue;
            }
            // The six characters of "color." are cut off, so color.left is stored under left.
            // These own colours later win over those of a base.
            c.colors[p.key.substr(6)] = p.value;
        } else {
            m_diag.error(p.pos, "unknown chat type line \"" + p.key + "\"");
        }
    }
    if (c.atlas.empty()) m_diag.error(b.pos, "chat type " + c.name + " needs an atlas");
    story.chatTypes.push_back(std::move(c));
}

void StoryLoader::resolveColorBases(Story& story) {
    // Bases may have bases of their own; each pass fills what the resolved bases offer.
    std::set<int64_t> done;
    // A pass settles at least one entry unless only circles, or entries resting on them, are left,
    // so this many passes suffice for the longest chain. If 3 builds on 2 and 2 on 1, and 3 is met
    // first, it waits while 2 is settled and follows in a later pass.
    for (size_t pass = 0; pass <= m_colorBase.size(); ++pass) {
        for (const auto& [id, base] : m_colorBase) {
            // An entry waits while its base still has an unsettled base of its own; copying
            // earlier would miss the colours the base has yet to receive.
            if (done.count(id) || (m_colorBase.count(base.first) && !done.count(base.first))) continue;
            const ChatType* from = story.chatType(base.first);
            if (!from) {
                m_diag.error(base.second, "colors_from names chat type " + std::to_string(base.first) +
                                              ", which is not defined");
                // Marked as done so that it is not reported again as a circle below, and so that
                // chat types built on it can still be settled.
                done.insert(id);
                continue;
            }
            // Starts from the base and lays the own colours over it: a base with left and right
            // and an own right gives the base's left and the own right.
            ojson merged = from->colors;
            for (auto& c : story.chatTypes)
                if (c.id == id) {
                    for (auto& [k, v] : c.colors.items()) merged[k] = v;
                    c.colors = merged;
                }
            done.insert(id);
        }
    }
    // What is unsettled now waits for itself, directly or through others. A chat type that builds
    // on a member of a circle is reported as well.
    for (const auto& [id, base] : m_colorBase)
        if (!done.count(id)) m_diag.error(base.second, "colors_from goes round in a circle");
}

void StoryLoader::loadTableRow(const Block& b, Story& story) {
    auto& rows = b.kind == "achievement" ? story.achievements : b.kind == "reward" ? story.rewards : story.ads;
    if (b.args.size() != 1) {
        m_diag.error(b.pos, "a " + b.kind + " header is \"" + b.kind + " ID\"");
        return;
    }
    auto id = parseId(b.args[0], b.pos, "the " + b.kind + " id");
    if (!id) return;
    for (const auto& r : rows)
        if (r.id == *id) m_diag.error(b.pos, b.kind + " " + b.args[0] + " is already defined at " + where(r.pos));
    TableRow row;
    row.id = *id;
    row.pos = b.pos;
    const auto& cols = columnsOf(b.kind);
    // Held back until the whole block is read, because title.de may stand above the title_id it
    // belongs to. The pointers lead into b.props, which does not change meanwhile.
    std::vector<std::pair<const Property*, std::pair<std::string, std::string>>> texts;
    for (const auto& p : b.props) {
        auto col = std::find_if(cols.begin(), cols.end(), [&](const ColumnSpec& c) { return p.key == c.name; });
        if (col != cols.end()) {
            if (col->integer) {
                static const std::regex integer(R"(-?[0-9]+)");
                if (!std::regex_match(p.value, integer)) {
                    m_diag.error(p.pos, p.key + " must be a whole number, found \"" + p.value + "\"");
                    continue;
                }
                // The pattern sets no limit on the digits, so stoll can still throw. The column
                // then stays unset, and the check for missing columns reports it too.
                try {
                    row.columns[p.key] = std::stoll(p.value);
                } catch (const std::out_of_range&) {
                    m_diag.error(p.pos, p.key + " is out of range (a 64-bit whole number), found \"" + p.value + "\"");
                }
            } else {
                auto lit = parseLiteral(p.value);
                // The literal is used only to take off quotes. An unquoted number keeps its
                // spelling, so 007 stays 007 in a text column.
                row.columns[p.key] = lit.is_string() ? lit.get<std::string>() : p.value;
            }
            continue;
        }
        auto tp = textProp(p.key);
        // Ads have columns such as title_de for their texts, so the dotted form is refused for
        // them. Descriptions belong to rewards alone, the one kind with a desc_id.
        if (tp && (tp->first == "title" || (tp->first == "desc" && b.kind == "reward")) && b.kind != "ad") {
            texts.push_back({&p, *tp});
            continue;
        }
        m_diag.error(p.pos, "unknown " + b.kind + " line \"" + p.key + "\"");
    }
    // Every column of the kind must be present, so the insert gets a full row. Only the two image
    // sizes of an ad may be left out; they become the text "0", as they are not integer columns.
    for (const auto& c : cols)
        if (!row.columns.contains(c.name)) {
            if (b.kind == "ad" && (std::string(c.name) == "image_width" || std::string(c.name) == "image_height"))
                row.columns[c.name] = "0";
            else
                m_diag.error(b.pos, b.kind + " " + b.args[0] + " needs " + c.name);
        }
    // Titles and descriptions written in the block are filed under the block's title_id / desc_id.
    for (const auto& [p, tp] : texts) {
        std::string column = tp.first + "_id";
        // Without the id there is no key to file the text under; the missing column was reported
        // in the loop above.
        if (!row.columns.contains(column)) continue;
        // The column holds a number and text keys are texts, so title_id 12 files the title under
        // the key "12".
        addText(story, row.columns[column].dump(), tp.second, p->value, p->pos);
    }
    rows.push_back(std::move(row));
}

// Reads the header, then the explicit text keys, then the lines in order, and last fills in what
// depends on all of them. A broken header, a used id or an unknown type returns without adding a
// node. A mistake in a line does not: the node is added with what could be read, and loadSources
// marks it as faulty.
void StoryLoader::loadNode(const Block& b, int chapter, Story& story) {
    if (b.args.size() != 2) {
        m_diag.error(b.pos, "a node header is \"node ID TYPE\"");
        return;
    }
    auto id = parseId(b.args[0], b.pos, "the node id");
    if (!id) return;
    if (const Node* other = story.node(*id)) {
        m_diag.error(b.pos, "node " + b.args[0] + " is already defined at " + where(other->pos));
        return;
    }
    Node n;
    n.id = *id;
    n.chapter = chapter;
    n.type = b.args[1];
    n.pos = b.pos;
    const NodeType* type = findNodeType(n.type);
    if (!type) {
        std::string names;
        for (const auto& t : nodeTypes()) names += (names.empty() ? "" : ", ") + t.name;
        m_diag.error(b.pos, "unknown node type \"" + n.type + "\" (known: " + names + ")");
        return;
    }
    // Placed first so that type leads the payload, which keeps its keys in the order of insertion.
    n.payload["type"] = n.type;

    // The first value stays and the second is reported. This also catches two different lines that
    // fill the same key, as "if" and "input" both do with variable_id.
    auto setKey = [&](const std::string& key, ojson value, const SourcePos& pos) {
        if (n.keyPos.count(key)) {
            m_diag.error(pos, key + " is already given at " + where(n.keyPos[key]));
            return;
        }
        n.payload[key] = std::move(value);
        n.keyPos[key] = pos;
    };
    // Sources name variables while payloads hold ids. It relies on loadSources having loaded the
    // variables of all files before the first node.
    auto variableNamed = [&](const std::string& name, const SourcePos& pos) -> std::optional<int64_t> {
        if (const Variable* v = story.variable(name)) return v->id;
        m_diag.error(pos, "unknown variable \"" + name + "\"");
        return std::nullopt;
    };

    // Explicit text keys first, so that language lines anywhere in the block land under them.
    std::map<std::string, std::string> keyOfSlot = {{"", StoryLoader::mainTextKey(n.id)},
                                                    {"title", StoryLoader::titleTextKey(n.id)},
                                                    {"busy", StoryLoader::busyTextKey(n.id)}};
    const std::map<std::string, std::string> slotKey = {{"", "text_id"}, {"title", "title_id"}, {"busy", "text_busy_id"}};
    std::set<std::string> explicitSlots;
    for (const auto& p : b.props)
        for (const auto& [slot, key] : slotKey)
            if (p.key == key && !p.value.empty()) {
                // A number is turned back into text here, so text_id: 12 refers to the key "12",
                // the form the texts are stored under.
                auto lit = parseLiteral(p.value);
                keyOfSlot[slot] = lit.is_string() ? lit.get<std::string>() : lit.dump();
                explicitSlots.insert(slot);
            }

    ojson changes = ojson::array();
    SourcePos changesPos;
    bool hasNext = false;
    for (const auto& p : b.props) {
        // "de" belongs to the main text, title.de to the title and busy.de to the busy text. A
        // dotted key with another first part has no slot and goes on to the general case at the
        // end.
        if (auto tp = textProp(p.key); tp && slotKey.count(tp->first)) {
            const std::string& key = keyOfSlot[tp->first];
            addText(story, key, tp->second, p.value, p.pos);
            // The first language line of a slot also writes the payload key, unless the block
            // names it explicitly. In that case its own line must do it, or setKey would report
            // the key as given twice.
            if (!explicitSlots.count(tp->first) && !n.keyPos.count(slotKey.at(tp->first))) {
                n.payload[slotKey.at(tp->first)] = key;
                n.keyPos[slotKey.at(tp->first)] = p.pos;
            }
            continue;
        }
        if (p.key == "next") {
            if (hasNext) {
                m_diag.error(p.pos, "next is already given at " + where(n.keyPos["children"]));
                continue;
            }
            hasNext = true;
            n.keyPos["children"] = p.pos;
            // A bad id is reported and left out while the others are kept, so "next: 3 x 5" gives
            // the children 3 and 5.
            for (const auto& w : splitIds(p.value))
                if (auto child = parseId(w, p.pos, "a child id")) n.children.push_back(*child);
            continue;
        }
        if (p.key == "if") {
            // if: VARIABLE OP VALUE
            std::istringstream in(p.value);
            std::string name, op;
            in >> name >> op;
            std::string rest;
            // The rest of the line is the value, so it may hold blanks: "trust eq very high"
            // splits into trust, eq and "very high".
            std::getline(in, rest);
            // The rest still starts with the blank after the operator. If nothing but blanks is
            // left, the value becomes an empty text and the test is kept.
            rest = rest.empty() ? rest : rest.substr(rest.find_first_not_of(" \t") == std::string::npos
                                                         ? rest.size()
                                                         : rest.find_first_not_of(" \t"));
            if (name.empty() || op.empty()) {
                m_diag.error(p.pos, "a test is written \"if: VARIABLE OP VALUE\", e.g. \"if: trust gt 1\"");
                continue;
            }
            std::string err;
            ojson value = parseLiteral(rest, &err);
            if (!err.empty()) m_diag.error(p.pos, err);
            if (auto vid = variableNamed(name, p.pos)) setKey("variable_id", *vid, p.pos);
            // The operator is stored as written; the form ConditionType in checkForm lists the
            // ones that are accepted.
            setKey("condition_type", op, p.pos);
            setKey("condition_value", value, p.pos);
            continue;
        }
        if (p.key == "input") {
            if (auto vid = variableNamed(p.value, p.pos)) setKey("variable_id", *vid, p.pos);
            continue;
        }
        if (p.key == "set" || p.key == "add" || p.key == "sub") {
            std::istringstream in(p.value);
            std::string name;
            in >> name;
            std::string rest;
            std::getline(in, rest);
            auto start = rest.find_first_not_of(" \t");
            rest = start == std::string::npos ? std::string() : rest.substr(start);
            // Unlike a test, a change must have a value. An empty text can still be written as two
            // quotes: they are not empty here, and parseLiteral turns them into the empty text.
            if (name.empty() || rest.empty()) {
                m_diag.error(p.pos, "a change is written \"" + p.key + ": VARIABLE VALUE\"");
                continue;
            }
            std::string err;
            ojson value = parseLiteral(rest, &err);
            if (!err.empty()) m_diag.error(p.pos, err);
            if (auto vid = variableNamed(name, p.pos)) {
                // Changes are kept in the order of their lines, with set, add and sub mixed as
                // written. One that names an unknown variable is left out.
                changes.push_back({{"variable_id", *vid}, {"change_type", p.key}, {"change_val", value}});
                // Line numbers start at 1, so 0 means that no position is set yet; the list gets
                // the position of its first accepted change.
                if (changesPos.line == 0) changesPos = p.pos;
            }
            continue;
        }
        if (p.key == "switch_to") {
            // Ids start at 1, so -1 can stand for "not found".
            int64_t typeId = -1;
            // Either the name or the id will do: for "chattype 1 velna" both "velna" and "1" give
            // 1. The payload gets the id in both cases.
            for (const auto& c : story.chatTypes)
                if (c.name == p.value || std::to_string(c.id) == p.value) typeId = c.id;
            if (typeId < 0) m_diag.error(p.pos, "unknown chat type \"" + p.value + "\"");
            else setKey("type_id", typeId, p.pos);
            continue;
        }
        if (p.key == "text_id" || p.key == "title_id" || p.key == "text_busy_id") {
            if (p.value.empty()) {
                m_diag.error(p.pos, p.key + " needs a text key");
                continue;
            }
            auto lit = parseLiteral(p.value);
            setKey(p.key, lit.is_string() ? lit.get<std::string>() : lit.dump(), p.pos);
            continue;
        }
        // The loader fills these payload keys itself from other lines, so writing them directly is
        // refused with a hint at the right form.
        if (p.key == "children" || p.key == "variables" || p.key == "type") {
            m_diag.error(p.pos, p.key == "children"    ? std::string("children are written \"next: ID ID ...\"")
                                : p.key == "variables" ? std::string("variable changes are written \"set: NAME VALUE\", "
                                                                     "\"add: NAME VALUE\" or \"sub: NAME VALUE\"")
                                                       : std::string("the type is given in the node header"));
            continue;
        }
        std::string err;
        ojson value = parseLiteral(p.value, &err);
        if (!err.empty()) {
            m_diag.error(p.pos, err);
            continue;
        }
        // Other keys go into the payload as written, known or not; whether the type may carry them
        // is not tested here.
        setKey(p.key, std::move(value), p.pos);
    }
    // Without changes the key is left out of the payload altogether and not written as an empty
    // list.
    if (!changes.empty()) {
        n.payload["variables"] = changes;
        n.keyPos["variables"] = changesPos;
    }
    // Written for every node, so one without a next line has an empty list. Its position then
    // falls back to the header.
    n.payload["children"] = n.children;
    if (!n.keyPos.count("children")) n.keyPos["children"] = b.pos;
    // Gives each key the node refers to an entry in story.texts, even when no language was written
    // for it anywhere. Such an entry has an empty byLanguage and points at the line that named it.
    for (const auto& key : {"text_id", "title_id", "text_busy_id"})
        if (n.payload.contains(key) && n.payload[key].is_string())
            noteTextUse(story, n.payload[key].get<std::string>(), n.keyPos[key]);
    // The index is taken before the push, when the size equals the slot the node will get.
    story.nodeIndex[n.id] = story.nodes.size();
    story.nodes.push_back(std::move(n));
}

}  // namespace tools::story
