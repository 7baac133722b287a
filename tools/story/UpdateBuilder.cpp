// Diffing two story versions into the statements, files and description of a content update.
#include "tools/story/UpdateBuilder.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "platform/crypto/Crypto.h"
#include "tools/story/SqlLiteral.h"
#include "velna/net/UpdateSignature.h"
#include "velna/utils/connection/local/Schema.h"

namespace tools::story {

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace {

// The payload without its children, to see whether a node changed in anything else.
ojson withoutChildren(const ojson& payload) {
    // The erase works on a copy, so the story's own node keeps its children. Erasing a key that is
    // absent does nothing, so payloads without children pass through unchanged.
    ojson p = payload;
    p.erase("children");
    return p;
}

// Names and values are appended in the same pass, so the n-th column always meets the n-th value.
// Only the values go through sqlLiteral; table and column names are pasted in as they come and
// have to be plain SQL identifiers. With orIgnore, SQLite skips a row that would break a
// uniqueness rule instead of failing the statement.
std::string insert(const std::string& table, const std::vector<std::pair<std::string, ojson>>& values,
                   bool orIgnore) {
    std::string cols, vals;
    for (const auto& [c, v] : values) {
        // The separator depends on whether anything has been written yet: id and type become "id,
        // type", with no comma in front or behind.
        cols += (cols.empty() ? "" : ", ") + c;
        vals += (vals.empty() ? "" : ", ") + sqlLiteral(v);
    }
    return std::string("INSERT ") + (orIgnore ? "OR IGNORE " : "") + "INTO " + table + " (" + cols + ") VALUES (" +
           vals + ")";
}

// Sets exactly the columns handed in, so a column the caller leaves out keeps whatever the
// player's database holds. The where text is pasted as it stands: the caller quotes it and makes
// it pick out the one row. An empty values list would leave SET without a column.
std::string update(const std::string& table, const std::vector<std::pair<std::string, ojson>>& values,
                   const std::string& where) {
    std::string sets;
    for (const auto& [c, v] : values) sets += (sets.empty() ? "" : ", ") + c + " = " + sqlLiteral(v);
    return "UPDATE " + table + " SET " + sets + " WHERE " + where;
}

// Asset files a story names: (folder under assets/, asset name).
std::set<std::pair<std::string, std::string>> assetNames(const Story& story) {
    // A set, so a picture shown by several nodes counts once, and its sorted order keeps the files
    // of an update in the same order from run to run.
    std::set<std::pair<std::string, std::string>> names;
    for (const auto& n : story.nodes) {
        // Gives an empty string when the key is missing or holds something other than a string, so
        // the checks below treat such a node as naming no asset.
        auto text = [&](const char* key) {
            return n.payload.contains(key) && n.payload[key].is_string() ? n.payload[key].get<std::string>()
                                                                         : std::string();
        };
        if (n.type == "image" && !text("filename").empty()) {
            names.insert({"graphics/content/pictures", text("filename")});
            names.insert({"graphics/content/pictures", text("filename") + "_en"});  // optional variant
        }
        if ((n.type == "sound" || n.type == "bgsound") && !text("filename").empty())
            names.insert({"sounds", text("filename")});
        // A call is recorded once per language, and the nodes name only the common part: for the
        // language "de", a filename "hello" asks for "hello_de" in sounds/anrufe.
        if (n.type == "anruf" && !text("filename").empty())
            for (const auto& lang : languages()) names.insert({"sounds/anrufe", text("filename") + "_" + lang});
        // The path "default" names no file, so it must not be looked for among the backgrounds.
        if (n.type == "bgchange" && !text("path").empty() && text("path") != "default")
            names.insert({"graphics/content/bgs", text("path")});
    }
    return names;
}

}  // namespace

namespace {

// The text of a node in one language, or empty.
std::string nodeText(const Story& story, const Node& node, const std::string& lang) {
    // The contains test has to come first: reading a missing key of a const JSON object with [] is
    // undefined behaviour.
    if (!node.payload.contains("text_id") || !node.payload["text_id"].is_string()) return {};
    const Text* t = story.text(node.payload["text_id"].get<std::string>());
    if (!t) return {};
    auto it = t->byLanguage.find(lang);
    return it == t->byLanguage.end() ? std::string() : it->second;
}

// Matches the exact, case-sensitive openings the story uses for its closing lines. A German line
// needs a dash after "Ende " or must be "Ende" alone, so "Ende der Woche" does not count, while in
// English whatever begins with "The end" does.
bool readsAsTheEnd(const std::string& de, const std::string& en) {
    // rfind with start position 0 can only match at the very beginning, which makes it a prefix
    // test that does not search the rest of the string.
    auto startsWith = [](const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; };
    return startsWith(en, "The end") || startsWith(de, "Ende –") || startsWith(de, "Ende -") || de == "Ende";
}

}  // namespace

// Looks at the direct parents of the ending in the new story and reports those whose closing line
// was carried over as it was. It only adds errors to m_diag and leaves the plan alone; build()
// then refuses to write.
void UpdateBuilder::checkEndLines(const Story& oldStory, const Story& newStory, const Node& end) {
    // The line the player read just before an ending ("The end – …") would stand in the middle of
    // the story once it goes on there; it has to be rewritten (or the way to the ending changed).
    for (const auto& parent : newStory.nodes) {
        if (std::find(parent.children.begin(), parent.children.end(), end.id) == parent.children.end())
            continue;
        const Node* oldParent = oldStory.node(parent.id);
        // A parent that is itself new was written together with the continuation, so there is no
        // earlier line to compare it with.
        if (!oldParent) continue;
        const std::string de = nodeText(newStory, parent, "de"), en = nodeText(newStory, parent, "en");
        if (!readsAsTheEnd(de, en)) continue;
        // A change in either language counts as a rewrite, even if the new line still opens like
        // an end; only a line identical in both languages is reported.
        if (de != nodeText(oldStory, *oldParent, "de") || en != nodeText(oldStory, *oldParent, "en"))
            continue;
        m_diag.error(parent.pos,
                     "node " + std::to_string(parent.id) + " still reads \"" + (en.empty() ? de : en) +
                         "\" before node " + std::to_string(end.id) +
                         ", where the story now goes on; rewrite that line (for instance as the close of "
                         "the chapter) so the new part does not follow the end");
    }
}

// Problems go to m_diag and planning carries on, so one run shows all it can find; the plan is fit
// to ship only if no errors were reported, which build() checks. The statements end up in the
// order of the calls below: nodes and their edges, texts, then the tables read at start.
UpdateBuilder::Plan UpdateBuilder::plan(const Story& oldStory, const Story& newStory, const Options& options) {
    Plan plan;
    if (options.version <= velna::schema::kCurrentVersion)
        m_diag.error({}, "the update version must be above " + std::to_string(velna::schema::kCurrentVersion) +
                             ", the version a fresh database starts at; the app skips updates at or below it");
    planNodes(oldStory, newStory, options, plan);
    planTexts(oldStory, newStory, options, plan);
    // Tables the app reads only at start; a statement on one of them needs a restart.
    auto readAtStart = [&](const char* table, const std::function<void()>& planIt) {
        // Comparing the number of statements before and after tells whether the table changed at
        // all, without each planning method having to report it.
        size_t before = plan.statements.size();
        planIt();
        if (plan.statements.size() > before) plan.restartReasons.push_back(table);
    };
    readAtStart("variables", [&] { planVariables(oldStory, newStory, plan); });
    readAtStart("chat_types", [&] { planChatTypes(oldStory, newStory, plan); });
    // A new achievement is inserted with unlocked set to 0. This extra column goes into inserts
    // only, so changing an achievement's texts does not reset it through this value.
    readAtStart("achievements", [&] {
        planTable("achievements", oldStory.achievements, newStory.achievements, {{"unlocked", 0}}, plan);
    });
    readAtStart("rewards", [&] { planTable("rewards", oldStory.rewards, newStory.rewards, ojson::object(), plan); });
    readAtStart("ads", [&] { planTable("ads", oldStory.ads, newStory.ads, ojson::object(), plan); });
    planFiles(oldStory, newStory, options, plan);
    // No warning when the caller already asked for a restart; in both cases listEntry() marks the
    // update as restart_required.
    if (!plan.restartReasons.empty() && !options.restartRequired) {
        std::string list;
        for (const auto& t : plan.restartReasons) list += (list.empty() ? "" : ", ") + t;
        m_diag.warning({}, "the update changes " + list + ", which the app reads only at start; it is marked "
                           "restart_required");
    }
    return plan;
}

// Runs in three steps that build on each other: refuse changes to shipped nodes that players'
// databases could not follow, find the endings that are continued, then write the differences as
// statements. The endings must be settled before the statements, since the node chosen as lastId
// is left out of them.
void UpdateBuilder::planNodes(const Story& oldStory, const Story& newStory, const Options& options, Plan& plan) {
    for (const auto& o : oldStory.nodes) {
        const Node* n = newStory.node(o.id);
        if (!n)
            m_diag.error(o.pos, "node " + std::to_string(o.id) + " (" + o.type +
                                    ") is gone from the new source; players' databases may hold it, so it must stay "
                                    "(unreachable if need be)");
        else if (n->type != o.type)
            m_diag.error(n->pos, "node " + std::to_string(o.id) + " changes its type from " + o.type + " to " + n->type +
                                     "; players' databases may hold it with its old type, so give the new node a new id");
    }

    // The new part joins where the old story ended: nodes without children that now have a new child.
    // A story with several endings can be continued from each of them in one update. The first one
    // is the update's last_id, which the app joins itself (appending to the children the player's
    // database holds); the others are written by statements like any other changed node, and the
    // app merges them with the rows of the update.
    std::vector<const Node*> joins;
    for (const auto& o : oldStory.nodes) {
        const Node* n = newStory.node(o.id);
        // A former ending whose new children are all old nodes is no join. It opens no new part
        // and is handled further down as an ordinary changed node.
        if (!n || !o.children.empty() || n->children.empty()) continue;
        bool reachesNew = std::any_of(n->children.begin(), n->children.end(),
                                      [&](int64_t c) { return !oldStory.node(c); });
        if (reachesNew) joins.push_back(n);
    }
    // For example, old endings 40 and 55 both gain the new node 60. The first in the old story's
    // order wins, so lastId is 40 and connectedId is 60, while joinedEnds holds both. Node 55 gets
    // an UPDATE with its new payload, node 40 gets none, and both edges to 60 are inserted.
    for (const Node* last : joins) {
        const Node* old = oldStory.node(last->id);
        if (last->children.size() != 1) {
            m_diag.error(last->pos,
                         "node " + std::to_string(last->id) +
                             " ends the story so far and may gain exactly one child, the first node of the "
                             "new part");
            continue;
        }
        // The children are taken out on both sides because they are the one thing that is expected
        // to differ here.
        if (withoutChildren(last->payload) != withoutChildren(old->payload) ||
            last->chapter != old->chapter) {
            m_diag.error(last->pos,
                         "node " + std::to_string(last->id) +
                             " ends the story so far; the app only appends the new part to its children, so "
                             "nothing else of it may change (give a final chapterend its next_chapter_id "
                             "before it ships)");
            continue;
        }
        checkEndLines(oldStory, newStory, *last);
        // lastId and connectedId are set together, and description() relies on that when it reads
        // connectedId after testing lastId alone.
        if (!plan.lastId) {
            plan.lastId = last->id;
            plan.connectedId = last->children.front();
        }
        plan.joinedEnds.push_back(last->id);
    }

    // Each node of the new story becomes an INSERT if its id is unknown to the old one, an UPDATE
    // if its payload or chapter differs, and nothing otherwise. An inserted node starts closed and
    // unread; an update leaves status, dates and read alone, since those columns hold the player's
    // progress.
    for (const auto& n : newStory.nodes) {
        const Node* o = oldStory.node(n.id);
        if (!o) {
            plan.statements.push_back(insert("nodes",
                                             {{"id", n.id},
                                              {"chapter_id", n.chapter},
                                              {"type", n.type},
                                              {"payload", n.payload.dump()},
                                              {"status", "closed"},
                                              {"sort", 0},
                                              {"date_start", -1},
                                              {"date_delay", -1},
                                              {"read", 0},
                                              {"modified", options.datetime}},
                                             true));
            continue;
        }
        if (plan.lastId && *plan.lastId == n.id) continue;  // the app links it itself
        // The payloads are compared with their children, so a node that only gained or lost a
        // child is written too. A node whose type changed gets no statement, as it was already
        // reported as an error above.
        if (o->type == n.type && (o->payload != n.payload || o->chapter != n.chapter))
            plan.statements.push_back(update(
                "nodes", {{"chapter_id", n.chapter}, {"payload", n.payload.dump()}, {"modified", options.datetime}},
                "id = " + std::to_string(n.id)));
    }

    // The table of edges mirrors the children lists, the new join included.
    std::set<std::pair<int64_t, int64_t>> oldEdges, newEdges;
    // Each edge is stored as (child, parent), the column order of the table: node 7 with the
    // children 8 and 9 gives (8, 7) and (9, 7). A child listed twice under one parent collapses
    // into one edge.
    for (const auto& n : oldStory.nodes)
        for (int64_t c : n.children) oldEdges.insert({c, n.id});
    for (const auto& n : newStory.nodes)
        for (int64_t c : n.children) newEdges.insert({c, n.id});
    // This includes the edge from lastId to connectedId, although the node row of lastId itself is
    // skipped above.
    for (const auto& e : newEdges)
        if (!oldEdges.count(e))
            plan.statements.push_back(insert("nodes_parents", {{"node_id", e.first}, {"parent_id", e.second}}, false));
    for (const auto& e : oldEdges)
        if (!newEdges.count(e))
            plan.statements.push_back("DELETE FROM nodes_parents WHERE node_id = " + std::to_string(e.first) +
                                      " AND parent_id = " + std::to_string(e.second));
}

// A text row is identified by its key together with its language, so each translation is compared
// on its own: correcting only the English wording of a key yields one UPDATE and leaves the German
// row untouched.
void UpdateBuilder::planTexts(const Story& oldStory, const Story& newStory, const Options& options, Plan& plan) {
    auto match = [](const std::string& key, const std::string& lang) {
        return "identifier = " + sqlText(key) + " AND language = " + sqlText(lang);
    };
    for (const auto& t : newStory.texts)
        for (const auto& [lang, text] : t.byLanguage) {
            const Text* o = oldStory.text(t.key);
            // Without an old text the iterator is only a placeholder that must not be compared or
            // read; the test of o in the next condition short-circuits before that happens.
            auto old = o ? o->byLanguage.find(lang) : std::map<std::string, std::string>::const_iterator();
            if (!o || old == o->byLanguage.end())
                plan.statements.push_back(insert(
                    "texts", {{"identifier", t.key}, {"language", lang}, {"text", text}, {"modified", options.datetime}},
                    false));
            else if (old->second != text)
                plan.statements.push_back(
                    update("texts", {{"text", text}, {"modified", options.datetime}}, match(t.key, lang)));
        }
    // The way back: a key that is gone loses its rows in all its languages, a key that merely
    // dropped one language loses that row alone.
    for (const auto& t : oldStory.texts)
        for (const auto& [lang, text] : t.byLanguage) {
            const Text* n = newStory.text(t.key);
            if (!n || !n->byLanguage.count(lang))
                plan.statements.push_back("DELETE FROM texts WHERE " + match(t.key, lang));
        }
}

// Variables are matched by id, so a rename shows up as an UPDATE of the same row and not as a new
// variable. A vanished id is an error and is never turned into a DELETE.
void UpdateBuilder::planVariables(const Story& oldStory, const Story& newStory, Plan& plan) {
    for (const auto& o : oldStory.variables)
        if (!newStory.variableById(o.id))
            m_diag.error(o.pos, "variable " + o.name + " (id " + std::to_string(o.id) +
                                    ") is gone from the new source; nodes in players' databases may refer to it");
    for (const auto& v : newStory.variables) {
        const Variable* o = oldStory.variableById(v.id);
        // Only here does the starting value reach the database, since a player cannot have a value
        // yet for a variable that is new.
        if (!o)
            plan.statements.push_back(
                insert("variables", {{"id", v.id}, {"type", v.type}, {"name", v.name}, {"value", v.value}}, true));
        else if (o->name != v.name || o->type != v.type)
            // The value is the player's; only the name and the type are content.
            plan.statements.push_back(
                update("variables", {{"type", v.type}, {"name", v.name}}, "id = " + std::to_string(v.id)));
        else if (o->value != v.value)
            m_diag.warning(v.pos, "the starting value of variable " + v.name +
                                      " changes; an update keeps the value each player already has");
    }
}

void UpdateBuilder::planChatTypes(const Story& oldStory, const Story& newStory, Plan& plan) {
    for (const auto& o : oldStory.chatTypes)
        if (!newStory.chatType(o.id))
            m_diag.error(o.pos, "chat type " + o.name + " is gone from the new source; players' nodes refer to it");
    for (const auto& c : newStory.chatTypes) {
        // The colours are wrapped in an object under "colors" and stored as JSON text in the
        // payload column, which is why they are dumped to a string below.
        ojson payload = {{"colors", c.colors}};
        // Holds neither id nor active, so the same list serves both statements: an insert adds the
        // two, an update goes without them.
        std::vector<std::pair<std::string, ojson>> content = {{"name", c.name},
                                                              {"username_left", c.usernameLeft},
                                                              {"username_right", c.usernameRight},
                                                              {"atlas", c.atlas},
                                                              {"default_type", c.defaultType},
                                                              {"payload", payload.dump()}};
        const ChatType* o = oldStory.chatType(c.id);
        if (!o) {
            content.insert(content.begin(), {"id", c.id});
            // A new chat type always arrives inactive, whatever the source says, so an update does
            // not switch the one the player is using.
            content.push_back({"active", 0});
            plan.statements.push_back(insert("chat_types", content, true));
            continue;
        }
        if (o->active != c.active)
            m_diag.warning(c.pos, "which chat type is active is the player's state; the update leaves it as it is");
        if (o->name != c.name || o->usernameLeft != c.usernameLeft || o->usernameRight != c.usernameRight ||
            o->atlas != c.atlas || o->defaultType != c.defaultType || o->colors != c.colors)
            plan.statements.push_back(update("chat_types", content, "id = " + std::to_string(c.id)));
    }
}

// Shared by the plain tables, whose rows carry their columns as JSON and are matched by id. Unlike
// nodes, variables and chat types, a row missing from the new source is deleted from players'
// databases instead of being reported.
void UpdateBuilder::planTable(const std::string& table, const std::vector<TableRow>& oldRows,
                              const std::vector<TableRow>& newRows, const ojson& insertExtra, Plan& plan) {
    auto find = [](const std::vector<TableRow>& rows, int64_t id) -> const TableRow* {
        for (const auto& r : rows)
            if (r.id == id) return &r;
        return nullptr;
    };
    for (const auto& r : newRows) {
        std::vector<std::pair<std::string, ojson>> values;
        for (const auto& [k, v] : r.columns.items()) values.push_back({k, v});
        const TableRow* o = find(oldRows, r.id);
        if (!o) {
            // The id is kept apart from the columns and is put in front only for an insert; an
            // update names it in its WHERE part.
            values.insert(values.begin(), {"id", r.id});
            for (const auto& [k, v] : insertExtra.items()) values.push_back({k, v});
            plan.statements.push_back(insert(table, values, true));
        } else if (o->columns != r.columns) {
            // All columns of the row are written, not just those that differ, so whatever the
            // source lists as a column overwrites the player's value.
            plan.statements.push_back(update(table, values, "id = " + std::to_string(r.id)));
        }
    }
    for (const auto& o : oldRows)
        if (!find(newRows, o.id)) plan.statements.push_back("DELETE FROM " + table + " WHERE id = " + std::to_string(o.id));
}

// Finds the assets named now but not before. The comparison is by folder and name, not by content,
// so a replaced picture that keeps its name does not show up here.
void UpdateBuilder::planFiles(const Story& oldStory, const Story& newStory, const Options& options, Plan& plan) {
    auto before = assetNames(oldStory);
    std::vector<std::pair<std::string, std::string>> added;
    for (const auto& a : assetNames(newStory))
        if (!before.count(a)) added.push_back(a);
    if (added.empty()) return;
    if (options.assetsFolder.empty()) {
        std::string list;
        // The "_en" names were added by assetNames() on the chance that such a picture exists, so
        // they are kept out of the warning. If nothing else is new, there is no warning at all.
        for (const auto& [folder, name] : added)
            if (folder != "graphics/content/pictures" || name.size() < 3 || name.substr(name.size() - 3) != "_en")
                list += (list.empty() ? "" : ", ") + name;
        if (!list.empty())
            m_diag.warning({}, "the new source names new assets (" + list +
                                   "); without --assets the update carries no files");
        return;
    }
    std::set<std::string> taken;
    for (const auto& [folder, name] : added) {
        fs::path dir = options.assetsFolder / folder;
        // With an error code, a missing folder makes is_directory return false instead of
        // throwing, and the asset is then reported as not found.
        std::error_code ec;
        std::optional<fs::path> found;
        if (fs::is_directory(dir, ec))
            for (const auto& e : fs::directory_iterator(dir, ec))
                if (e.is_regular_file() && e.path().stem() == name) found = e.path();
        // For a picture "cat" this is the "cat_en" entry; if no such file exists it is passed over
        // silently, while the missing "cat" itself is an error.
        bool optionalVariant = folder == "graphics/content/pictures" && name.size() > 3 &&
                               name.substr(name.size() - 3) == "_en";
        if (!found) {
            if (!optionalVariant)
                m_diag.error({}, "asset " + name + " is not in " + dir.string() + ", so the update cannot carry it");
            continue;
        }
        // Files under files/ are loaded at every start, so the new assets are there after a restart too.
        std::string path = "files/" + found->filename().string();
        // The source folders are flattened into files/, so a picture door.png and a background
        // door.png would land on the same path. The extension stays part of the name, so door.png
        // and a sound door.mp3 can ship together.
        if (!taken.insert(path).second) {
            m_diag.error({}, "two new assets share the file name " + found->filename().string());
            continue;
        }
        plan.files.push_back({*found, path});
    }
}

// Builds the content of update.json from the plan without changing it. An update that only
// corrects texts has new_content false and carries none of the three ids that tell the app where
// to join.
ojson UpdateBuilder::description(const Plan& plan, const Options& options) {
    // Starts as an explicit array so that an update without files is written as [] and not as
    // null.
    ojson files = ojson::array();
    for (const auto& f : plan.files) files.push_back({{"path", f.path}, {"target", f.path}});
    ojson d = {{"app_version", options.version},
               {"datetime", options.datetime},
               {"files", files},
               {"database", plan.statements},
               {"new_content", plan.lastId.has_value()}};
    if (plan.lastId) {
        d["last_id"] = *plan.lastId;
        d["connected_id"] = *plan.connectedId;
        d["start_id"] = *plan.connectedId;
    }
    return d;
}

ojson UpdateBuilder::listEntry(const Plan& plan, const Options& options) {
    return {{"app_version", options.version},
            {"update_path", options.outFolder.filename().empty() ? options.outFolder.parent_path().filename().string()
                                                                 : options.outFolder.filename().string()},
            {"update_config", "update.json"},
            {"restart_required", options.restartRequired || !plan.restartReasons.empty()}};
}

// Plans first, then reads the existing list, and only when neither reported an error begins to
// write. The files are copied before signing, because the hashes are read from the copies.
void UpdateBuilder::build(const Story& oldStory, const Story& newStory, const Options& options) {
    Plan p = plan(oldStory, newStory, options);

    ojson list = ojson::array();
    // A list file that does not exist yet is fine: the list stays empty and the file is created at
    // the end.
    if (!options.listFile.empty() && fs::exists(options.listFile)) {
        try {
            std::ifstream in(options.listFile);
            list = ojson::parse(in);
            // Thrown only to reach the handler below, so valid JSON of the wrong shape is reported
            // the same way as text that cannot be parsed.
            if (!list.is_array()) throw std::runtime_error("not a list");
        } catch (const std::exception&) {
            m_diag.error({options.listFile.string(), 0}, "is no update list (a JSON array)");
            return;
        }
        // Only a higher version is refused. When building version 12, an entry for 13 stops the
        // build, while an entry for 12 is allowed and replaced at the end, so the same update can
        // be built again.
        for (const auto& e : list)
            if (e.contains("app_version") && e["app_version"].is_number() && e["app_version"].get<int>() > options.version)
                m_diag.error({options.listFile.string(), 0}, "already lists version " + e["app_version"].dump() +
                                                                 ", above this update's " + std::to_string(options.version));
    }
    // Everything up to here has only read. Since m_diag is shared, errors that were reported to it
    // before build() was called stop the writing as well.
    if (m_diag.hasErrors()) return;

    std::error_code ec;
    // Creates the output folder along with files/, and the paths in the plan already begin with
    // "files/", so the copies below need no folders of their own.
    fs::create_directories(options.outFolder / "files", ec);
    if (ec) {
        m_diag.error({options.outFolder.string(), 0}, "cannot be created: " + ec.message());
        return;
    }
    for (const auto& f : p.files) {
        fs::copy_file(f.source, options.outFolder / f.path, fs::copy_options::overwrite_existing, ec);
        if (ec) m_diag.error({f.source.string(), 0}, "cannot be copied: " + ec.message());
    }
    // Writes to a temporary file beside the target and then renames it over the target, so a
    // failed write leaves an earlier file in place. The inner block closes the stream before the
    // rename, and binary mode keeps line endings from being converted.
    auto writeText = [&](const fs::path& path, const std::string& text) {
        fs::path tmp = path;
        tmp += ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary);
            out << text;
            if (!out) {
                m_diag.error({path.string(), 0}, "cannot be written");
                return;
            }
        }
        fs::rename(tmp, path, ec);
        if (ec) m_diag.error({path.string(), 0}, "cannot be written: " + ec.message());
    };
    auto writeJson = [&](const fs::path& path, const ojson& j) { writeText(path, j.dump(2) + "\n"); };
    // Kept in one string because the signature is made over it: the text passed to sign() and the
    // text written to update.json have to be the same bytes, final newline included.
    const std::string descriptionText = description(p, options).dump(2) + "\n";
    writeText(options.outFolder / "update.json", descriptionText);
    if (!options.signingKeyPem.empty()) {
        // The hashes are taken of the copies in the update folder: what is signed is what ships.
        std::map<std::string, std::string> hashes;
        for (const auto& f : p.files) {
            auto hash = platform::crypto::sha256FileHex(options.outFolder / f.path);
            if (!hash)
                m_diag.error({(options.outFolder / f.path).string(), 0}, "cannot be read to be signed");
            else
                hashes[f.path] = *hash;
        }
        std::string error;
        auto signature = velna::UpdateSignature::sign(options.signingKeyPem, descriptionText, hashes, error);
        if (!signature)
            m_diag.error({}, error);
        else
            writeText(options.outFolder / (std::string("update.json") + velna::UpdateSignature::kSuffix),
                      *signature);
    }
    // Written even without a list file, so the entry can be added to a list by hand.
    writeJson(options.outFolder / "app_update_entry.json", listEntry(p, options));
    if (!options.listFile.empty()) {
        ojson kept = ojson::array();
        // Drops an earlier entry of this version before the new one is appended, so rebuilding
        // does not list it twice; the other entries keep their order.
        for (const auto& e : list)
            if (!(e.contains("app_version") && e["app_version"] == options.version)) kept.push_back(e);
        kept.push_back(listEntry(p, options));
        writeJson(options.listFile, kept);
    }
}

}  // namespace tools::story
