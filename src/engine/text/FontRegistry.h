// Bitmap fonts by name. The asset store registers each font under the name of its page picture;
// labels look their font up here when they lay out. Bold and italic map to another registered font
// when the app names one (setStyleFont), else they are drawn synthetically from the regular font.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/text/BitmapFont.h"

namespace engine::text {

struct ResolvedFont {
    std::shared_ptr<BitmapFont> font;
    bool syntheticBold = false;
    bool syntheticItalic = false;
};

class FontRegistry {
  public:
    // The registry that labels use unless they are given another one.
    static FontRegistry& shared();

    void add(const std::string& name, std::shared_ptr<BitmapFont> font);
    void remove(const std::string& name);
    std::shared_ptr<BitmapFont> get(const std::string& name) const;
    bool contains(const std::string& name) const { return m_fonts.count(name) != 0; }

    // Makes the registered font styleFont serve family's bold and/or italic style.
    void setStyleFont(const std::string& family, bool bold, bool italic, const std::string& styleFont);
    ResolvedFont resolve(const std::string& name, bool bold, bool italic) const;

    // The font that draws the characters a label's font lacks (other alphabets, symbols, emoji);
    // empty for none. The glyphs are drawn at the label's size on its baseline.
    void setFallback(const std::string& name);
    std::shared_ptr<BitmapFont> fallback() const;

    // Counts changes, so labels know to lay out again when a font arrives later.
    uint64_t generation() const { return m_generation; }

  private:
    std::map<std::string, std::shared_ptr<BitmapFont>> m_fonts;
    std::map<std::string, std::string> m_styles;  // "family|b|i" -> font name
    std::string m_fallback;
    uint64_t m_generation = 1;
};

}  // namespace engine::text
