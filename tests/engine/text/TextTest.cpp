// Bitmap fonts, the HTML subset and text layout, with a small hand-written font: width measurement,
// word wrap, line spacing, alignment, UTF-8 (umlauts and sharp s) and what a label draws.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "engine/display/NullRenderer.h"
#include "engine/display/Stage.h"
#include "engine/text/TextLayout.h"
#include "engine/text/Utf8.h"
#include "engine/ui/Label.h"

using namespace engine;
using namespace engine::text;

namespace {

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TEXT_FIXTURES) + "/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class TextTest : public ::testing::Test {
  protected:
    TextTest() {
        page = display::NullRenderer::makeTexture(128, 64, "mini_0");
        font = std::make_shared<BitmapFont>(readFixture("mini-font.xml"), page);
        fonts.add("Mini", font);
    }
    TextFormat format(float size = 20, bool wrap = false, float width = 0) {
        TextFormat f;
        f.font = "Mini";
        f.size = size;
        f.wordWrap = wrap;
        f.width = width;
        return f;
    }
    std::shared_ptr<display::Texture> page;
    std::shared_ptr<BitmapFont> font;
    FontRegistry fonts;
};

TEST_F(TextTest, ParsesInfoCommonCharsAndKerning) {
    EXPECT_EQ(font->face(), "Mini");
    EXPECT_FLOAT_EQ(font->size(), 20);
    EXPECT_FLOAT_EQ(font->lineHeight(), 24);
    EXPECT_EQ(font->glyphCount(), 14u);
    EXPECT_FLOAT_EQ(font->kerning(U'A', U'V'), -2);
    const Glyph* ae = font->glyph(U'ä');
    ASSERT_NE(ae, nullptr);
    ASSERT_TRUE(ae->texture);
    EXPECT_FLOAT_EQ(ae->texture->region().y, 20);
    EXPECT_EQ(ae->texture->source(), page->source()) << "glyphs are sub-textures of the page";
    EXPECT_EQ(font->glyph(U'z'), font->glyph(U'?')) << "a missing character shows as ?";
}

TEST_F(TextTest, EveryKerningPairOfALargeFontIsFoundAndALaterPairWins) {
    // Thousands of pairs, as the story's fonts have, over close letters (neighbouring keys) and far
    // ones; every pair is given twice and the second amount counts.
    std::string xml = "<font><common lineHeight=\"12\"/><kernings>";
    auto amount = [](char32_t a, char32_t b, int round) {
        return static_cast<float>((static_cast<int>(a * 7 + b * 3) % 9) - 4 + round * 10);
    };
    std::vector<std::pair<char32_t, char32_t>> pairs;
    for (char32_t a = 32; a < 120; ++a)
        for (char32_t b : {U'a', U'b', U'c', U'e', U'o', U'V', U'W', U'ä', U'€', char32_t(0x1F600)})
            pairs.emplace_back(a, b);
    for (int round = 0; round < 2; ++round)
        for (auto [a, b] : pairs)
            xml += "<kerning first=\"" + std::to_string(a) + "\" second=\"" + std::to_string(b) +
                   "\" amount=\"" + std::to_string(static_cast<int>(amount(a, b, round))) + "\"/>";
    xml += "</kernings></font>";
    BitmapFont big(xml, page);
    for (auto [a, b] : pairs) {
        ASSERT_FLOAT_EQ(big.kerning(a, b), amount(a, b, 1))
            << static_cast<int>(a) << "," << static_cast<int>(b);
        if (b > 127) {
            ASSERT_FLOAT_EQ(big.kerning(b, a), 0) << "not listed that way round";
        }
    }
    EXPECT_FLOAT_EQ(big.kerning(U'a', U'd'), 0);
    EXPECT_FLOAT_EQ(big.kerning(0, 0), 0);
    EXPECT_FLOAT_EQ(BitmapFont("<font><common lineHeight=\"12\"/></font>", page).kerning(U'A', U'V'), 0);
}

// Kernings are looked up by ordered pair: a pair the font lacks (or its reverse) has none, and of two
// entries for one pair the later wins, whether the description came from the XML (which sorts them)
// or was made in file order by hand.
TEST_F(TextTest, KerningsAreFoundByPairAndTheLaterOfTwoEntriesWins) {
    const std::vector<FontDescription::Kerning> fileOrder = {{U'V', U'A', -1}, {U'A', U'V', -2},
                                                             {U'T', U'o', -4}, {U'A', U'V', -3},
                                                             {U'A', U'T', -5}, {U'T', U'o', -6}};
    std::string xml = R"(<font><info face="K" size="20"/><common lineHeight="24" base="19" pages="1"/>
        <pages><page id="0" file="k.png"/></pages><chars count="0"></chars><kernings>)";
    for (const auto& k : fileOrder)
        xml += "<kerning first=\"" + std::to_string(static_cast<uint32_t>(k.first)) + "\" second=\"" +
               std::to_string(static_cast<uint32_t>(k.second)) + "\" amount=\"" +
               std::to_string(static_cast<int>(k.amount)) + "\"/>";
    xml += "</kernings></font>";
    FontDescription byHand = FontDescription::parse(xml);
    byHand.kernings = fileOrder;
    BitmapFont parsed(xml, page), made(byHand, page);
    struct Case {
        char32_t first, second;
        float amount;
    };
    const Case cases[] = {{U'A', U'V', -3}, {U'V', U'A', -1}, {U'T', U'o', -6}, {U'A', U'T', -5},
                          {U'o', U'T', 0},  {U'A', U'A', 0},  {U'Z', U'Z', 0},  {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<uint32_t>(c.first)) + "," +
                     std::to_string(static_cast<uint32_t>(c.second)));
        EXPECT_FLOAT_EQ(parsed.kerning(c.first, c.second), c.amount);
        EXPECT_FLOAT_EQ(made.kerning(c.first, c.second), c.amount);
    }
}

TEST_F(TextTest, BrokenFontFilesAreRefusedWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"<notafont/>", "root element"},
        {"<font><info face=\"x\" size=\"10\"/></font>", "<common> is missing"},
        {"<font><common lineHeight=\"12\"/><char id=\"97\" x=\"200\" y=\"0\" width=\"10\" height=\"10\" "
         "xadvance=\"10\"/></font>",
         "outside the page"},
        {"<font><common lineHeight=\"twelve\"/></font>", "not a number"},
        {"<font><common lineHeight=\"12\" pages=\"2\"/></font>", "more than one page"},
        {"<font><common lineHeight=\"12\"", "unterminated"},
    };
    for (auto [xml, reason] : cases) {
        try {
            BitmapFont f(xml, page);
            ADD_FAILURE() << "accepted: " << xml;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

struct MeasureCase {
    const char* text;
    float size;
    float width;
};

TEST_F(TextTest, OneLineWidthCountsAdvancesKerningAndScale) {
    const MeasureCase cases[] = {
        {"abc", 20, 30},  {"abc", 10, 15},   {"a b", 20, 25}, {"AV", 20, 18},      {"Wa", 20, 26},
        {"äöüß", 20, 40}, {"abc  ", 20, 30}, {"", 20, 0},     {"ab\ncde", 20, 30},  // the widest line
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(measureLine(plainRuns(c.text), format(c.size), fonts), c.width) << c.text;
}

struct WrapCase {
    const char* text;
    float width;
    std::vector<float> lineWidths;
};

TEST_F(TextTest, WordWrapBreaksAtSpacesAndSplitsOverlongWords) {
    const WrapCase cases[] = {
        {"abc abc abc", 80, {65, 30}},  // "abc abc" = 65 fits, the third word moves down
        {"abc abc abc", 65, {65, 30}},  // exactly fitting
        {"abc abc abc", 64, {30, 30, 30}},
        {"abcdeabcde", 45, {40, 40, 20}},  // no space: broken between letters
        {"ab   cd", 30, {20, 20}},         // the spaces at a break vanish
        {"abc\n\nabc", 200, {30, 0, 30}},  // an empty line stays
        {"AVAV", 36, {36}},                // kerned twice: 10 + 8 + 10 + 8
        {"AVAV", 35, {28, 10}},            // the V that moves down starts its line unkerned
    };
    for (const auto& c : cases) {
        auto l = layoutText(plainRuns(c.text), format(20, true, c.width), fonts);
        EXPECT_EQ(l.lineWidths, c.lineWidths) << c.text << " at " << c.width;
    }
}

TEST_F(TextTest, LineSpacingAlignmentAndGlyphPlacement) {
    auto f = format(20, true, 100);
    f.lineSpacing = -4;
    f.align = Align::Center;
    auto l = layoutText(plainRuns("ab\nb"), f, fonts);
    EXPECT_FLOAT_EQ(l.height, 24 + 24 - 4);
    ASSERT_EQ(l.glyphs.size(), 3u);
    EXPECT_FLOAT_EQ(l.glyphs[0].rect.x, 40);  // (100 - 20) / 2
    EXPECT_FLOAT_EQ(l.glyphs[0].rect.y, 4);   // the "a" sits 4 below the top (yoffset)
    EXPECT_FLOAT_EQ(l.glyphs[2].rect.x, 45);  // second line "b" centred
    EXPECT_FLOAT_EQ(l.glyphs[2].rect.y, 20);  // 24 - 4
    f.align = Align::Right;
    l = layoutText(plainRuns("ab"), f, fonts);
    EXPECT_FLOAT_EQ(l.glyphs[0].rect.x, 80);
}

TEST(HtmlTest, SubsetParsesToStyledRuns) {
    auto runs =
        parseHtml("a <b>bold <i>both</i></b> <font color=\"#ff0000\">red</font><br/>x &amp; y &lt;3 < 4");
    std::vector<std::string> texts;
    for (auto& r : runs) texts.push_back(r.lineBreak ? "|" : r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a ", "bold ", "both", " ", "red", "|", "x & y <3 < 4"}));
    EXPECT_TRUE(runs[1].bold && !runs[1].italic);
    EXPECT_TRUE(runs[2].bold && runs[2].italic);
    EXPECT_FALSE(runs[3].bold);
    EXPECT_EQ(runs[4].color, 0xFF0000u);
    // Unknown tags vanish, their text stays; a <br> without slash works too.
    auto other = parseHtml("<span>x</span><BR>y");
    ASSERT_EQ(other.size(), 3u);
    EXPECT_EQ(other[0].text, "x");
    EXPECT_TRUE(other[1].lineBreak);
    EXPECT_EQ(parseColor("#abc"), 0xAABBCCu);
    EXPECT_FALSE(parseColor("red").has_value());
}

TEST(Utf8Test, DecodesInvalidBytesAsReplacementAndRemovesWholeCharacters) {
    EXPECT_EQ(decodeUtf8("Grüße"), (std::vector<char32_t>{U'G', U'r', U'ü', U'ß', U'e'}));
    EXPECT_EQ(decodeUtf8("a\xFF"
                         "b"),
              (std::vector<char32_t>{U'a', 0xFFFD, U'b'}));
    EXPECT_EQ(decodeUtf8("\xC3"), (std::vector<char32_t>{0xFFFD}));
    std::string s = "Maß";
    popLastCodePoint(s);
    EXPECT_EQ(s, "Ma");
    EXPECT_EQ(utf8Length("äöü"), 3u);
}

TEST_F(TextTest, LabelDrawsGlyphsInItsColourAndReportsItsText) {
    fonts.setStyleFont("Mini", true, false, "Mini");  // bold maps onto the same font: no synthetic pass
    display::Stage stage(640, 1136);
    auto* label = stage.addNew<ui::Label>("ab", format());
    label->setFontRegistry(&fonts);
    label->setColor(0x112233);
    label->setPosition(100, 200);
    display::NullRenderer r;
    stage.render(r);
    ASSERT_EQ(r.draws().size(), 2u);
    EXPECT_EQ(r.draws()[0].texture, "mini_0");
    EXPECT_EQ(r.draws()[0].tint, 0x112233u);
    EXPECT_FLOAT_EQ(r.draws()[1].bounds.x, 110);
    ASSERT_NE(r.findText("ab"), nullptr);
    EXPECT_FLOAT_EQ(label->width(), 20);
    EXPECT_FLOAT_EQ(label->height(), 24);

    label->setHtml(true);
    label->setText("<b>a</b><i>b</i>");
    stage.render(r);
    // Bold uses the style font (one quad), italic is synthetic: one slanted quad.
    ASSERT_EQ(r.draws().size(), 2u);
    EXPECT_NE(r.findText("ab"), nullptr) << "the recorder sees the text without its markup";
    label->setText("<b>a</b>x");
    fonts.setStyleFont("Mini", true, false, "Missing");
    stage.render(r);
    EXPECT_EQ(r.draws().size(), 3u) << "a bold font that is not registered draws bold twice, ? once";
}

TEST_F(TextTest, LabelLaysOutAgainWhenItsFontArrivesLater) {
    FontRegistry later;
    ui::Label label("abc", format());
    label.setFontRegistry(&later);
    EXPECT_FLOAT_EQ(label.textWidth(), 0);
    later.add("Mini", font);
    EXPECT_FLOAT_EQ(label.textWidth(), 30);
    label.setBoxWidth(25);
    label.setWordWrap(true);
    EXPECT_EQ(label.lineCount(), 2);
    EXPECT_FLOAT_EQ(label.measureOneLine(), 30) << "one-line width ignores the wrap";
    EXPECT_FLOAT_EQ(label.width(), 25);
}

// A label measured on one line and then wrapped (as a message bubble sizes itself), or changed in
// its text, size, alignment or font along the way, ends with the layout of a label made at once
// with its final text and format.
TEST_F(TextTest, LabelChangedStepByStepLaysOutAsOneMadeAtOnce) {
    struct Step {
        const char* what;
        std::function<void(ui::Label&)> apply;
    };
    auto measure = [](ui::Label& l) { (void)l.measureOneLine(); };
    auto lay = [](ui::Label& l) { (void)l.textHeight(); };
    const Step steps[] = {
        {"measured, then wrapped", [&](ui::Label& l) { measure(l), l.setBoxWidth(45); }},
        {"laid out, measured, wrapped", [&](ui::Label& l) { lay(l), measure(l), l.setBoxWidth(45), lay(l); }},
        {"wrapped, laid out, new text",
         [&](ui::Label& l) { l.setBoxWidth(45), lay(l), l.setText("AV abc AVW"); }},
        {"laid out, new size, measured",
         [&](ui::Label& l) { lay(l), l.setFontSize(10), measure(l), l.setFontSize(20), l.setBoxWidth(45); }},
        {"laid out, aligned, spaced",
         [&](ui::Label& l) {
             l.setBoxWidth(45), lay(l), l.setAlign(Align::Right), measure(l), l.setLineSpacing(-3), lay(l),
                 l.setAlign(Align::Left), l.setLineSpacing(0);
         }},
    };
    const std::string finalText[] = {"abc AVA abcde", "abc AVA abcde", "AV abc AVW", "abc AVA abcde",
                                     "abc AVA abcde"};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].what);
        ui::Label stepped("abc AVA abcde", format(20, true, 0));
        stepped.setFontRegistry(&fonts);
        steps[i].apply(stepped);
        ui::Label atOnce(finalText[i], format(20, true, 45));
        atOnce.setFontRegistry(&fonts);
        EXPECT_FLOAT_EQ(stepped.measureOneLine(), atOnce.measureOneLine());
        EXPECT_FLOAT_EQ(stepped.textHeight(), atOnce.textHeight());
        EXPECT_FLOAT_EQ(stepped.textWidth(), atOnce.textWidth());
        ASSERT_EQ(stepped.lineCount(), atOnce.lineCount());
        EXPECT_EQ(stepped.visibleText(), atOnce.visibleText());
        const auto a = stepped.textBounds(), b = atOnce.textBounds();
        EXPECT_FLOAT_EQ(a.x, b.x);
        EXPECT_FLOAT_EQ(a.width, b.width);
        EXPECT_FLOAT_EQ(a.height, b.height);
    }
    // A font that arrives after the label was measured is used by the layout.
    FontRegistry later;
    ui::Label late("abc AVA", format(20, true, 0));
    late.setFontRegistry(&later);
    EXPECT_FLOAT_EQ(late.measureOneLine(), 0);
    later.add("Mini", font);
    EXPECT_FLOAT_EQ(late.measureOneLine(), 10 + 10 + 10 + 5 + 10 + 8 + 10);
    EXPECT_FLOAT_EQ(late.textWidth(), 63);
}

}  // namespace

TEST_F(TextTest, CharactersTheFontLacksComeFromTheFallbackAtTheSameSizeOnTheBaseline) {
    auto widePage = display::NullRenderer::makeTexture(128, 64, "wide_0");
    fonts.add("Wide", std::make_shared<BitmapFont>(readFixture("wide-font.xml"), widePage));
    // Without a fallback the stand-in "?" shows; with it, the fallback's glyphs at the label's size
    // (half of the fallback's own 40), standing on the mini font's baseline.
    struct Case {
        bool fallback;
        float width;
        size_t fallbackGlyphs;
    } cases[] = {{false, 10 + 10 + 10, 0}, {true, 10 + 16 + 20, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fallback);
        fonts.setFallback(c.fallback ? "Wide" : "");
        TextRun run;
        run.text = "a\xC3\x98\xF0\x9F\x98\x80";  // "aØ😀"
        auto r = layoutText({run}, format(20), fonts);
        EXPECT_FLOAT_EQ(r.width, c.width);
        size_t fromWide = 0;
        for (const auto& g : r.glyphs)
            if (g.texture && g.texture->source() == widePage->source()) ++fromWide;
        EXPECT_EQ(fromWide, c.fallbackGlyphs);
        if (!c.fallback) continue;
        ASSERT_EQ(r.glyphs.size(), 3u);
        EXPECT_FLOAT_EQ(r.glyphs[0].rect.width, 10) << "a: the font's own, not the fallback's";
        EXPECT_FLOAT_EQ(r.glyphs[1].rect.height, 18) << "Ø at half the fallback's size";
        // Baselines: mini 18, the fallback's 36 at half size is 18: the tops meet.
        EXPECT_FLOAT_EQ(r.glyphs[1].rect.y, r.glyphs[0].rect.y - 4);
    }
}
