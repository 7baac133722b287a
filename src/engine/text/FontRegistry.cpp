/*
 * Keeps fonts by name, together with a table that maps a family and style to the name of another
 * font. Styles and the fallback are stored as names and looked up on each request, so they may be
 * set before their fonts are added. Changes raise a generation counter that users can compare to
 * notice them.
 */
#include "engine/text/FontRegistry.h"

namespace engine::text {

namespace {
// Bold alone for "Sans" gives "Sans|b|-".
std::string styleKey(const std::string& family, bool bold, bool italic) {
    return family + (bold ? "|b" : "|-") + (italic ? "|i" : "|-");
}
}  // namespace

FontRegistry& FontRegistry::shared() {
    static FontRegistry registry;
    return registry;
}

void FontRegistry::add(const std::string& name, std::shared_ptr<BitmapFont> font) {
    m_fonts[name] = std::move(font);
    ++m_generation;
}

void FontRegistry::remove(const std::string& name) {
    // Removing an unknown name changes nothing, so the counter stays.
    if (m_fonts.erase(name)) ++m_generation;
}

std::shared_ptr<BitmapFont> FontRegistry::get(const std::string& name) const {
    auto it = m_fonts.find(name);
    return it == m_fonts.end() ? nullptr : it->second;
}

void FontRegistry::setFallback(const std::string& name) {
    m_fallback = name;
    ++m_generation;
}

std::shared_ptr<BitmapFont> FontRegistry::fallback() const { return m_fallback.empty() ? nullptr : get(m_fallback); }

void FontRegistry::setStyleFont(const std::string& family, bool bold, bool italic,
                                const std::string& styleFont) {
    m_styles[styleKey(family, bold, italic)] = styleFont;
    ++m_generation;
}

ResolvedFont FontRegistry::resolve(const std::string& name, bool bold, bool italic) const {
    if (bold || italic) {
        auto it = m_styles.find(styleKey(name, bold, italic));
        if (it != m_styles.end())
            if (auto f = get(it->second)) return {f, false, false};
        // Bold italic falls back to a bold or an italic font plus the other style made up.
        if (bold && italic) {
            // A style whose font is not registered falls through to the next choice. With only a
            // bold font present, bold italic returns it with syntheticItalic set.
            if (auto b = m_styles.find(styleKey(name, true, false)); b != m_styles.end())
                if (auto f = get(b->second)) return {f, false, true};
            if (auto i = m_styles.find(styleKey(name, false, true)); i != m_styles.end())
                if (auto f = get(i->second)) return {f, true, false};
        }
    }
    // The font may be null here; the flags still carry the requested styles.
    return {get(name), bold, italic};
}

}  // namespace engine::text
