// Scans start tags, end tags, comments, processing instructions and CDATA; attribute values may be
// quoted with ' or " and carry the five named entities and numeric references (written out as UTF-8).
#include "engine/assets/XmlTags.h"

#include <cctype>

namespace engine::assets {

namespace {

// Each continuation byte carries six bits, and the lead byte holds the rest. For example, 0xE9
// becomes C3 A9 and 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) out += char(0xc0 | (cp >> 6)), out += char(0x80 | (cp & 0x3f));
    else if (cp < 0x10000)
        out += char(0xe0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3f)), out += char(0x80 | (cp & 0x3f));
    else
        out += char(0xf0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3f)),
            out += char(0x80 | ((cp >> 6) & 0x3f)), out += char(0x80 | (cp & 0x3f));
}

// Works in one pass and never reads its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<". An ampersand with no semicolon after it is kept as it stands.
std::string decodeEntities(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t end = s.find(';', i);
        if (end == std::string::npos) {
            out += s[i];
            continue;
        }
        std::string ent = s.substr(i + 1, end - i - 1);
        if (ent == "amp") out += '&';
        else if (ent == "lt") out += '<';
        else if (ent == "gt") out += '>';
        else if (ent == "quot") out += '"';
        else if (ent == "apos") out += '\'';
        else if (ent.size() > 1 && ent[0] == '#') {
            // "&#65;" and "&#x41;" both give "A". std::stoul throws when there are no digits or
            // the number is too large; scanXml catches that and reports a bad character reference.
            unsigned long cp = ent[1] == 'x' ? std::stoul(ent.substr(2), nullptr, 16) : std::stoul(ent.substr(1));
            appendUtf8(out, cp);
        } else {
            // An unknown entity is copied whole, with its ampersand and semicolon.
            out += s.substr(i, end - i + 1);
        }
        // Leaves i on the semicolon, which the loop's own increment then steps over.
        i = end;
    }
    return out;
}

// The cast matters because std::isalnum is undefined for negative values, which a plain char may
// hold for bytes above 0x7F.
bool nameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':' || c == '.'; }

}  // namespace

// Collects the start tags as a flat list in document order and drops the text between them. Text
// that stops between tags with elements still open is no error here: the document is returned with
// complete unset, and the caller decides.
std::optional<XmlDocument> scanXml(const std::string& text, std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<XmlDocument> {
        if (error) *error = what;
        return std::nullopt;
    };
    XmlDocument doc;
    int depth = 0;
    size_t i = 0;
    const size_t n = text.size();
    try {
        while (i < n) {
            size_t lt = text.find('<', i);
            if (lt == std::string::npos) break;
            // Comments and CDATA must be tested before the general "<!" case, which ends at the
            // first '>' and would take the rest of their content for markup.
            if (text.compare(lt, 4, "<!--") == 0) {
                // The search starts behind the opening dashes, so that these cannot count as part
                // of the closing mark.
                size_t e = text.find("-->", lt + 4);
                if (e == std::string::npos) return fail("unclosed comment");
                i = e + 3;
                continue;
            }
            if (text.compare(lt, 9, "<![CDATA[") == 0) {
                size_t e = text.find("]]>", lt + 9);
                if (e == std::string::npos) return fail("unclosed CDATA section");
                i = e + 3;
                continue;
            }
            if (text.compare(lt, 2, "<?") == 0 || text.compare(lt, 2, "<!") == 0) {
                size_t e = text.find('>', lt);
                if (e == std::string::npos) return fail("unclosed declaration");
                i = e + 1;
                continue;
            }
            if (text.compare(lt, 2, "</") == 0) {
                size_t e = text.find('>', lt);
                if (e == std::string::npos) return fail("unclosed end tag");
                // depth counts the open elements. The one that brings it back to 0 closes the
                // root; one more would make it negative.
                if (--depth < 0) return fail("end tag without start tag");
                if (depth == 0) doc.complete = true;
                i = e + 1;
                continue;
            }
            // Only a further start tag is refused here; comments and declarations after the root
            // were already handled above.
            if (doc.complete) return fail("content after the root element");
            size_t p = lt + 1;
            XmlTag tag;
            while (p < n && nameChar(text[p])) tag.name += text[p++];
            if (tag.name.empty()) return fail("malformed tag");
            bool selfClosing = false;
            // Each pass reads one attribute or ends the tag, leaving p just behind what it
            // consumed.
            for (;;) {
                while (p < n && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
                if (p >= n) return fail("unclosed tag <" + tag.name + ">");
                if (text[p] == '/') {
                    if (p + 1 >= n || text[p + 1] != '>') return fail("malformed tag <" + tag.name + ">");
                    selfClosing = true;
                    p += 2;
                    break;
                }
                if (text[p] == '>') {
                    ++p;
                    break;
                }
                std::string attr;
                while (p < n && nameChar(text[p])) attr += text[p++];
                while (p < n && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
                // An empty name also catches stray characters, such as a quote where an attribute
                // should begin.
                if (attr.empty() || p >= n || text[p] != '=') return fail("malformed attribute in <" + tag.name + ">");
                ++p;
                while (p < n && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
                if (p >= n || (text[p] != '"' && text[p] != '\'')) return fail("unquoted attribute in <" + tag.name + ">");
                // Only the same quote ends the value, so the other kind and '>' may stand inside
                // it.
                char q = text[p++];
                size_t e = text.find(q, p);
                if (e == std::string::npos) return fail("unclosed attribute value in <" + tag.name + ">");
                // Entities are decoded after the closing quote is found, so "&quot;" cannot end a
                // value early. A repeated attribute keeps its last value.
                tag.attributes[attr] = decodeEntities(text.substr(p, e - p));
                p = e + 1;
            }
            if (doc.tags.empty()) doc.root = tag.name;
            doc.tags.push_back(std::move(tag));
            if (selfClosing) {
                // A root such as <a/> has no end tag to complete the document, so that happens
                // here.
                if (depth == 0) doc.complete = true;
            } else {
                ++depth;
            }
            i = p;
        }
    } catch (const std::exception&) {
        return fail("bad character reference");
    }
    if (doc.tags.empty()) return fail("no XML element");
    return doc;
}

}  // namespace engine::assets
