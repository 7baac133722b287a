// Atlas descriptions: what a good one yields, and every way a broken one is refused.
#include <gtest/gtest.h>

#include "engine/assets/FakeTextureFactory.h"
#include "engine/assets/TextureAtlas.h"

using engine::assets::TextureAtlas;

TEST(TextureAtlasXml, readsRegionsFramesAndEntities) {
    // The second entry has what the first lacks: single-quoted attributes, a named and a numeric
    // entity, a fractional y and a frame with negative offsets.
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- made by the packer -->
<TextureAtlas imagePath="main.png">
  <SubTexture name="icon_tick" x="0" y="0" width="17" height="13"/>
  <SubTexture name='a &amp; b &#228;' x="20" y="1.5" width="4" height="4" frameX="-1" frameY="-2" frameWidth="6" frameHeight="8" />
</TextureAtlas>)";
    std::string error;
    auto desc = TextureAtlas::parseXml(xml, &error);
    ASSERT_TRUE(desc) << error;
    EXPECT_EQ(desc->imagePath, "main.png");
    ASSERT_EQ(desc->regions.size(), 2u);
    EXPECT_EQ(desc->regions[0].name, "icon_tick");
    EXPECT_FLOAT_EQ(desc->regions[0].region.width, 17);
    // With no frame attributes the frame stays empty, rather than becoming a rectangle of zeros.
    EXPECT_FALSE(desc->regions[0].frame);
    // The numeric entity 228 is U+00E4, which comes out as UTF-8, the two bytes C3 A4.
    EXPECT_EQ(desc->regions[1].name, "a & b \xc3\xa4");
    EXPECT_FLOAT_EQ(desc->regions[1].region.y, 1.5f);
    ASSERT_TRUE(desc->regions[1].frame);
    EXPECT_FLOAT_EQ(desc->regions[1].frame->x, -1);
    EXPECT_FLOAT_EQ(desc->regions[1].frame->height, 8);
}

TEST(TextureAtlasXml, refusesBrokenDescriptions) {
    // The cases in order: empty text, no XML, another root element, a missing closing tag, a cut
    // inside an attribute, no name, a coordinate that isn't a number, zero width, and no height.
    std::vector<std::string> cases = {
        "",
        "not xml at all",
        R"(<font><page id="0" file="x.png"/></font>)",
        R"(<TextureAtlas imagePath="a.png"><SubTexture name="x" x="0" y="0" width="1" height="1"/>)",  // truncated
        R"(<TextureAtlas imagePath="a.png"><SubTexture name="x" x="0" y="0" width="1" hei)",
        R"(<TextureAtlas><SubTexture x="0" y="0" width="1" height="1"/></TextureAtlas>)",
        R"(<TextureAtlas><SubTexture name="x" x="zero" y="0" width="1" height="1"/></TextureAtlas>)",
        R"(<TextureAtlas><SubTexture name="x" x="0" y="0" width="0" height="1"/></TextureAtlas>)",
        R"(<TextureAtlas><SubTexture name="x" x="0" y="0" width="1"/></TextureAtlas>)",
    };
    for (auto& xml : cases) {
        std::string error;
        EXPECT_FALSE(TextureAtlas::parseXml(xml, &error)) << xml;
        EXPECT_FALSE(error.empty()) << xml;
    }
}

TEST(TextureAtlas, cutsSubTexturesAndDropsRegionsOutsideThePicture) {
    auto source = std::make_shared<FakeTextureSource>(64, 32);
    auto root = engine::display::Texture::whole(source, "main");
    // The picture is 64x32. Region a ends at exactly 64 and 32 and is kept; outside runs from x 60
    // to 70 and is dropped whole, not clipped to the edge.
    TextureAtlas atlas(root, {{"b", {0, 0, 10, 10}, {}}, {"a", {32, 16, 32, 16}, {}}, {"outside", {60, 0, 10, 10}, {}},
                              {"b", {5, 5, 1, 1}, {}}});
    // Names come back sorted and once each, though b is listed first and twice.
    EXPECT_EQ(atlas.getNames(), (std::vector<std::string>{"a", "b"}));
    auto a = atlas.getTexture("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->source(), source);
    EXPECT_FLOAT_EQ(a->region().x, 32);
    EXPECT_FLOAT_EQ(atlas.getTexture("b")->width(), 10);  // the first of a name wins
    EXPECT_EQ(atlas.getTexture("outside"), nullptr);
}
