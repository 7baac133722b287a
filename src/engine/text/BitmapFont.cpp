/*
 * Turns BMFont XML into a glyph table and a kerning table that can be looked up by code point. The
 * work runs in stages: a small scanner flattens the XML into a list of start tags, and
 * FontDescription::parse reads the tags it knows into plain values. The BitmapFont constructor
 * then checks each glyph that has an area against the page and cuts its sub-texture. Kernings are
 * kept sorted with one entry per pair, because the lookup is a binary search over them.
 */
#include "engine/text/BitmapFont.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/text/Utf8.h"

namespace engine::text {

namespace {

// One start tag, without its place in the nesting. line is the scanner's count at the opening '<',
// kept so that later errors can name it.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    size_t line = 1;
};

// Works in a single pass and never rescans its output, so "&amp;lt;" becomes the text "&lt;" and
// not "<".
std::string decodeEntities(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(';', i);
        // Without a later semicolon this is a bare ampersand, kept as it stands.
        if (semi == std::string_view::npos) {
            out += s[i];
            continue;
        }
        std::string_view ent = s.substr(i + 1, semi - i - 1);
        if (ent == "amp")
            out += '&';
        else if (ent == "lt")
            out += '<';
        else if (ent == "gt")
            out += '>';
        else if (ent == "quot")
            out += '"';
        else if (ent == "apos")
            out += '\'';
        else if (!ent.empty() && ent[0] == '#') {
            // For "&#x41;" ent is "#x41": the two leading characters are dropped and "41" in base
            // 16 gives 65, the letter A. The decimal form "&#65;" drops only the '#'.
            char32_t cp = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X')
                              ? static_cast<char32_t>(std::stoul(std::string(ent.substr(2)), nullptr, 16))
                              : static_cast<char32_t>(std::stoul(std::string(ent.substr(1))));
            appendUtf8(out, cp);
        } else {
            out.append(s.substr(i, semi - i + 1));
        }
        // Lands on the semicolon; the loop's own increment steps past it.
        i = semi;
    }
    return out;
}

// The start tags of a small XML document, in order. Enough for BMFont files: no DTDs, no CDATA.
std::vector<XmlElement> parseStartTags(const std::string& xml) {
    // End tags are skipped without being matched to their start tags and text between tags is
    // dropped, so the list neither keeps nor checks nesting.
    std::vector<XmlElement> out;
    size_t i = 0, line = 1;
    auto fail = [&](const std::string& what) {
        throw std::runtime_error("bitmap font XML, line " + std::to_string(line) + ": " + what);
    };
    auto countLines = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < xml.size(); ++k)
            if (xml[k] == '\n') ++line;
    };
    while (true) {
        size_t lt = xml.find('<', i);
        if (lt == std::string::npos) break;
        countLines(i, lt);
        // Comments must be tested before the general "<!" case: a comment may contain '>' and
        // would end there too early.
        if (xml.compare(lt, 4, "<!--") == 0) {
            size_t end = xml.find("-->", lt);
            if (end == std::string::npos) fail("unterminated comment");
            countLines(lt, end);
            i = end + 3;
            continue;
        }
        if (xml.compare(lt, 2, "<?") == 0 || xml.compare(lt, 2, "<!") == 0) {
            size_t end = xml.find('>', lt);
            if (end == std::string::npos) fail("unterminated declaration");
            i = end + 1;
            continue;
        }
        if (xml.compare(lt, 2, "</") == 0) {
            size_t end = xml.find('>', lt);
            if (end == std::string::npos) fail("unterminated end tag");
            i = end + 1;
            continue;
        }
        XmlElement el;
        // Recorded before the attributes are read, since line breaks among them move line on.
        el.line = line;
        size_t p = lt + 1;
        while (p < xml.size() && !std::isspace(static_cast<unsigned char>(xml[p])) && xml[p] != '>' &&
               xml[p] != '/')
            el.name += xml[p++];
        if (el.name.empty()) fail("element without a name");
        for (;;) {
            while (p < xml.size() && std::isspace(static_cast<unsigned char>(xml[p]))) {
                if (xml[p] == '\n') ++line;
                ++p;
            }
            if (p >= xml.size()) fail("unterminated element <" + el.name + ">");
            if (xml[p] == '>') {
                ++p;
                break;
            }
            if (xml[p] == '/' && p + 1 < xml.size() && xml[p + 1] == '>') {
                p += 2;
                break;
            }
            std::string key;
            while (p < xml.size() && xml[p] != '=' && !std::isspace(static_cast<unsigned char>(xml[p])) &&
                   xml[p] != '>')
                key += xml[p++];
            while (p < xml.size() && std::isspace(static_cast<unsigned char>(xml[p]))) ++p;
            if (p >= xml.size() || xml[p] != '=')
                fail("attribute " + key + " of <" + el.name + "> has no value");
            ++p;
            while (p < xml.size() && std::isspace(static_cast<unsigned char>(xml[p]))) ++p;
            if (p >= xml.size() || (xml[p] != '"' && xml[p] != '\''))
                fail("attribute " + key + " of <" + el.name + "> is not quoted");
            char quote = xml[p++];
            // The closing quote is sought in the raw text, before entities are decoded, so an
            // encoded quote does not end the value. A '>' or the other kind of quote may stand in
            // it too.
            size_t close = xml.find(quote, p);
            if (close == std::string::npos) fail("unterminated value of attribute " + key);
            el.attributes[key] = decodeEntities(std::string_view(xml).substr(p, close - p));
            p = close + 1;
        }
        out.push_back(std::move(el));
        i = p;
    }
    return out;
}

// Reads an attribute as a float. A missing one throws, or gives fallback when required is false;
// one that std::stof cannot convert throws in both cases.
float number(const XmlElement& el, const char* key, bool required = true, float fallback = 0) {
    auto it = el.attributes.find(key);
    if (it == el.attributes.end()) {
        if (!required) return fallback;
        throw std::runtime_error("bitmap font XML, line " + std::to_string(el.line) + ": <" + el.name +
                                 "> lacks the attribute " + key);
    }
    try {
        size_t used = 0;
        float v = std::stof(it->second, &used);
        return v;
    } catch (const std::exception&) {
        throw std::runtime_error("bitmap font XML, line " + std::to_string(el.line) + ": attribute " + key +
                                 " of <" + el.name + "> is not a number: \"" + it->second + "\"");
    }
}

using Kerning = FontDescription::Kerning;

// Strict order by first, then by second. The binary search in BitmapFont::kerning compares the
// same way, and the two must stay in step.
bool kerningBefore(const Kerning& a, const Kerning& b) {
    return a.first < b.first || (a.first == b.first && a.second < b.second);
}

// Equal neighbours count as unsorted, so true means both ordered and free of duplicates.
bool kerningsSorted(const std::vector<Kerning>& kernings) {
    for (size_t i = 1; i < kernings.size(); ++i)
        if (!kerningBefore(kernings[i - 1], kernings[i])) return false;
    return true;
}

// By pair, one per pair: of two entries for one pair the later one stays, as the later one of the
// file replaced the earlier.
void sortKernings(std::vector<Kerning>& kernings) {
    // Stability keeps the entries of one pair in their original order, which the loop below needs
    // to find the later one.
    std::stable_sort(kernings.begin(), kernings.end(), kerningBefore);
    size_t out = 0;
    for (size_t i = 0; i < kernings.size(); ++i) {
        // In sorted data a neighbour that is not greater is the same pair. With amounts -1 and
        // then -2 for one pair, the first is skipped and -2 is kept. out never passes i, so
        // compacting in place overwrites nothing still to be read.
        const bool laterFollows = i + 1 < kernings.size() && !kerningBefore(kernings[i], kernings[i + 1]);
        if (!laterFollows) kernings[out++] = kernings[i];
    }
    kernings.resize(out);
}

}  // namespace

FontDescription FontDescription::parse(const std::string& xmlText) {
    auto elements = parseStartTags(xmlText);
    // Only the first tag is checked for its position; the loop below takes the others wherever
    // they occur and ignores names it does not handle.
    if (elements.empty() || elements.front().name != "font")
        throw std::runtime_error("bitmap font XML: the root element is not <font>");
    FontDescription d;
    bool haveCommon = false;
    for (const auto& el : elements) {
        if (el.name == "info") {
            auto it = el.attributes.find("face");
            if (it != el.attributes.end()) d.face = it->second;
            // The sign is dropped: a size of -32 is stored as 32.
            d.size = std::abs(number(el, "size"));
            d.bold = number(el, "bold", false) != 0;
            d.italic = number(el, "italic", false) != 0;
        } else if (el.name == "common") {
            d.lineHeight = number(el, "lineHeight");
            // Uses the lineHeight read just above, so the order matters: without a base, the
            // baseline equals the line height.
            d.base = number(el, "base", false, d.lineHeight);
            if (number(el, "pages", false, 1) > 1)
                throw std::runtime_error("bitmap font XML: fonts with more than one page are not supported");
            haveCommon = true;
        } else if (el.name == "page") {
            auto it = el.attributes.find("file");
            if (it != el.attributes.end()) d.pageFile = it->second;
        } else if (el.name == "char") {
            GlyphMetrics g;
            // Ids pass through float, which holds integers exactly up to 2^24, above the last
            // Unicode code point, 0x10FFFF.
            g.id = static_cast<char32_t>(number(el, "id"));
            g.x = number(el, "x");
            g.y = number(el, "y");
            g.width = number(el, "width");
            g.height = number(el, "height");
            g.xOffset = number(el, "xoffset", false);
            g.yOffset = number(el, "yoffset", false);
            g.xAdvance = number(el, "xadvance");
            // Kept because the glyph's position can be checked only against the page texture, in
            // the BitmapFont constructor.
            g.line = el.line;
            d.glyphs.push_back(g);
        } else if (el.name == "kerning") {
            Kerning k;
            k.first = static_cast<char32_t>(number(el, "first"));
            k.second = static_cast<char32_t>(number(el, "second"));
            k.amount = number(el, "amount");
            d.kernings.push_back(k);
        }
    }
    sortKernings(d.kernings);
    if (!haveCommon) throw std::runtime_error("bitmap font XML: <common> is missing");
    // With no info element, or a size of 0, the line height stands in. That is why a missing
    // common element is reported first.
    if (d.size <= 0) d.size = d.lineHeight;
    if (d.size <= 0) throw std::runtime_error("bitmap font XML: the font has no size");
    return d;
}

BitmapFont::BitmapFont(std::string xmlText, std::shared_ptr<display::Texture> page)
    : BitmapFont(FontDescription::parse(xmlText), std::move(page)) {}

BitmapFont::BitmapFont(const FontDescription& d, std::shared_ptr<display::Texture> page)
    : m_face(d.face),
      m_size(d.size),
      m_lineHeight(d.lineHeight),
      m_base(d.base),
      m_bold(d.bold),
      m_italic(d.italic),
      m_pageFile(d.pageFile),
      m_page(std::move(page)) {
    if (!m_page) throw std::runtime_error("bitmap font: no page texture given");
    m_glyphs.reserve(d.glyphs.size());
    // Glyph positions are relative to the page, so the origin of the page's own region is added
    // when cutting: with a region at (100, 50), a glyph at (10, 20) is cut at (110, 70).
    const auto& r = m_page->region();
    for (const auto& m : d.glyphs) {
        Glyph g;
        g.id = m.id;
        g.x = m.x;
        g.y = m.y;
        g.width = m.width;
        g.height = m.height;
        g.xOffset = m.xOffset;
        g.yOffset = m.yOffset;
        g.xAdvance = m.xAdvance;
        // Glyphs without an area, such as a space, skip the bounds check and keep a null texture,
        // but still carry their advance.
        if (g.width > 0 && g.height > 0) {
            // Only the right and bottom edges have half a pixel of slack: on a page 256 wide, a
            // right edge at 256.5 passes and one at 257 throws.
            if (g.x < 0 || g.y < 0 || g.x + g.width > m_page->width() + 0.5f ||
                g.y + g.height > m_page->height() + 0.5f)
                throw std::runtime_error("bitmap font XML, line " + std::to_string(m.line) + ": glyph " +
                                         std::to_string(g.id) + " lies outside the page texture");
            g.texture = m_page->sub({r.x + g.x, r.y + g.y, g.width, g.height}, m_page->name());
        }
        m_glyphs[g.id] = std::move(g);
    }
    m_kernings = d.kernings;
    // Kernings from parse() pass this linear check and are not sorted again. Any other order would
    // make the binary search miss pairs.
    if (!kerningsSorted(m_kernings)) sortKernings(m_kernings);
}

// The pointer refers to an entry of m_glyphs, so it must not outlive the font. It is null only
// when the font lacks both the character and '?'.
const Glyph* BitmapFont::glyph(char32_t cp) const {
    auto it = m_glyphs.find(cp);
    if (it != m_glyphs.end()) return &it->second;
    // Recurses once at most; a font that lacks the space too ends at '?'.
    if (cp == 0xA0) return glyph(U' ');  // no-break space
    it = m_glyphs.find(U'?');
    return it != m_glyphs.end() ? &it->second : nullptr;
}

float BitmapFont::kerning(char32_t first, char32_t second) const {
    auto it = std::lower_bound(m_kernings.begin(), m_kernings.end(), std::pair{first, second},
                               [](const FontDescription::Kerning& k, const std::pair<char32_t, char32_t>& p) {
                                   return std::pair{k.first, k.second} < p;
                               });
    // lower_bound gives the first pair not less than the one sought, which may be a different
    // pair: seeking (65, 86) among (65, 84) and (66, 65) lands on (66, 65), so the result is 0.
    return it != m_kernings.end() && it->first == first && it->second == second ? it->amount : 0;
}

}  // namespace engine::text
