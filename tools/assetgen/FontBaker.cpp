// FreeType renders each glyph at the requested pixel size with anti-aliasing; the packer places them;
// the description gives, per character, its region, its offset from the pen position to the glyph's
// top-left corner (yoffset counted from the line top) and its advance, plus the face's kerning pairs.
#include "FontBaker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "AtlasPacker.h"
#include "platform/image/ImageCodec.h"

namespace assetgen {

// Turns a charset text into a sorted list of code points, renders a glyph for each one the face
// has, and writes a page picture plus an XML description. The data passes through two parallel
// lists: glyphs holds the metrics of every rendered character, items holds the pixels of those
// that have a bitmap, and an index links the two. The packer fills in the positions in items, so
// the XML can be written only after packing. All FreeType data is copied out before the face is
// closed.
std::vector<uint32_t> decodeCharset(const std::string& s) {
    std::set<uint32_t> cps;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0;
        int extra = 0;
        // The lead byte gives the number of continuation bytes and its own payload bits. For C3
        // A9, C3 >> 5 is 6, so cp starts as 3 with one extra byte; then (3 << 6) | 0x29 gives
        // 0xE9.
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 6) cp = c & 0x1f, extra = 1;
        else if ((c >> 4) == 14) cp = c & 0x0f, extra = 2;
        else if ((c >> 3) == 30) cp = c & 0x07, extra = 3;
        else {
            // A stray continuation byte or an impossible lead byte is skipped alone, so decoding
            // picks up again at the next byte.
            ++i;
            continue;
        }
        if (i + extra >= s.size()) break;  // a sequence cut off at the end
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        i += 1 + extra;
        // Line breaks in the charset file are dropped here, so the file may be split into lines
        // freely. The set removes duplicates and keeps the order ascending.
        if (cp >= 0x20 && cp != 0x7f) cps.insert(cp);
    }
    return {cps.begin(), cps.end()};
}

namespace {

// Covers values placed between double quotes or in text, which is why the apostrophe and > can
// stay as they are.
std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

}  // namespace

// Characters without a glyph are appended to missing and do not make the call fail. The output
// directory must already exist, as nothing here creates it.
bool bakeFont(const FontJob& job, std::vector<uint32_t>& missing, std::string* error) {
    std::ifstream in(job.charsetFile, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + job.charsetFile;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> cps = decodeCharset(text);
    // The space is baked even when the charset leaves it out. It is the smallest code point
    // decodeCharset keeps, so inserting it at the front preserves the order.
    if (std::find(cps.begin(), cps.end(), 0x20u) == cps.end()) cps.insert(cps.begin(), 0x20);

    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        if (error) *error = "FreeType does not start";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(lib, job.ttf.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        if (error) *error = "cannot open the face " + job.ttf;
        return false;
    }
    // A width of 0 tells FreeType to use the same value as the height.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(job.pixelSize));
    // FreeType metrics are in 1/64 pixel. Adding 63 before the shift rounds up, so 65 units become
    // 2 pixels and a line is not cut short.
    int lineHeight = static_cast<int>((face->size->metrics.height + 63) >> 6);
    int base = static_cast<int>((face->size->metrics.ascender + 63) >> 6);

    struct Glyph {
        uint32_t cp;
        int xoffset, yoffset, xadvance;
        // An index and not a pointer, because items reallocates as it grows. It stays valid after
        // packing, since pack sorts a list of pointers and leaves items in its order.
        size_t item;  // index into items, or npos for empty glyphs
    };
    std::vector<Glyph> glyphs;
    std::vector<PackItem> items;
    for (uint32_t cp : cps) {
        FT_UInt index = FT_Get_Char_Index(face, cp);
        // Index 0 is the face's "missing glyph" picture; without this test it would be baked as if
        // it were the character.
        if (index == 0) {
            missing.push_back(cp);
            continue;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) {
            missing.push_back(cp);
            continue;
        }
        FT_GlyphSlot g = face->glyph;
        // bitmap_top counts upwards from the baseline, while yoffset counts down from the line
        // top: with base 50 and top 40 the glyph starts 10 pixels down. The advance is rounded to
        // the nearest pixel, so 95 units give 1 and 96 give 2.
        Glyph out{cp, g->bitmap_left, base - g->bitmap_top, static_cast<int>((g->advance.x + 32) >> 6),
                  std::string::npos};
        // A space has no bitmap but still moves the pen, so it goes into glyphs without an item.
        if (g->bitmap.width > 0 && g->bitmap.rows > 0) {
            PackItem item;
            item.name = std::to_string(cp);
            item.width = static_cast<int>(g->bitmap.width);
            item.height = static_cast<int>(g->bitmap.rows);
            item.rgba.resize(static_cast<size_t>(item.width) * item.height * 4);
            for (int y = 0; y < item.height; ++y) {
                for (int x = 0; x < item.width; ++x) {
                    // pitch is the distance in bytes between rows and can be larger than the
                    // width, so rows must be stepped by it.
                    uint8_t a = g->bitmap.buffer[y * g->bitmap.pitch + x];
                    uint8_t* px = &item.rgba[(static_cast<size_t>(y) * item.width + x) * 4];
                    px[0] = px[1] = px[2] = 255;
                    px[3] = a;
                }
            }
            out.item = items.size();
            items.push_back(std::move(item));
        }
        glyphs.push_back(out);
    }

    std::vector<std::string> kernings;
    if (FT_HAS_KERNING(face)) {
        // Ordered pairs are tested, since the kerning of A before V is separate from that of V
        // before A. The work grows with the square of the glyph count: 200 glyphs mean 40,000
        // lookups.
        for (auto& a : glyphs) {
            for (auto& b : glyphs) {
                FT_Vector k;
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a.cp), FT_Get_Char_Index(face, b.cp),
                                   FT_KERNING_DEFAULT, &k) == 0 &&
                    k.x != 0) {
                    // The sign is taken off before rounding so that both directions round alike:
                    // 40 units give 1 and -40 give -1, while a plain shift of a negative value
                    // would round downwards.
                    int amount = static_cast<int>(k.x >= 0 ? (k.x + 32) >> 6 : -((-k.x + 32) >> 6));
                    if (amount != 0)
                        kernings.push_back("    <kerning first=\"" + std::to_string(a.cp) + "\" second=\"" +
                                           std::to_string(b.cp) + "\" amount=\"" + std::to_string(amount) +
                                           "\"/>\n");
                }
            }
        }
    }
    // Copied into strings now, because the name pointers belong to the face and end with
    // FT_Done_Face.
    std::string family = face->family_name ? face->family_name : job.name;
    std::string style = face->style_name ? face->style_name : "";
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    // Two pixels of padding on each side leave four between neighbouring glyphs, which is the
    // spacing the description states.
    PackedPage page;
    // Transparent white around the glyphs, so that filtering at their edges blends towards white
    // (the glyph colour), never towards black.
    if (!pack(items, 2, 4096, page, error, 0xffffff00, false)) return false;
    std::string pngPath = job.outDir + "/" + job.name + ".png";
    if (!platform::image::writePng(pngPath, page.width, page.height, page.rgba, error)) return false;

    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<font>\n";
    xml << "  <info face=\"" << xmlEscape(family + (style.empty() || style == "Regular" ? "" : " " + style))
        << "\" size=\"" << job.pixelSize
        << "\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" stretchH=\"100\" smooth=\"1\" aa=\"1\" "
           "padding=\"0,0,0,0\" spacing=\"4,4\"/>\n";
    xml << "  <common lineHeight=\"" << lineHeight << "\" base=\"" << base << "\" scaleW=\"" << page.width
        << "\" scaleH=\"" << page.height << "\" pages=\"1\" packed=\"0\"/>\n";
    xml << "  <pages>\n    <page id=\"0\" file=\"" << xmlEscape(job.name) << ".png\"/>\n  </pages>\n";
    xml << "  <chars count=\"" << glyphs.size() << "\">\n";
    for (auto& g : glyphs) {
        // A glyph without a bitmap gets a region of zeros but keeps its advance.
        int x = 0, y = 0, w = 0, h = 0;
        if (g.item != std::string::npos) {
            const PackItem& it = items[g.item];
            x = it.x, y = it.y, w = it.width, h = it.height;
        }
        xml << "    <char id=\"" << g.cp << "\" x=\"" << x << "\" y=\"" << y << "\" width=\"" << w << "\" height=\""
            << h << "\" xoffset=\"" << g.xoffset << "\" yoffset=\"" << g.yoffset << "\" xadvance=\"" << g.xadvance
            << "\" page=\"0\" chnl=\"15\"/>\n";
    }
    xml << "  </chars>\n";
    xml << "  <kernings count=\"" << kernings.size() << "\">\n";
    for (auto& k : kernings) xml << k;
    xml << "  </kernings>\n</font>\n";
    std::ofstream out(job.outDir + "/" + job.name + ".xml", std::ios::binary);
    out << xml.str();
    if (!out) {
        if (error) *error = "cannot write the font description";
        return false;
    }
    return true;
}

}  // namespace assetgen
