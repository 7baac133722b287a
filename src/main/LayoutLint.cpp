#include "main/LayoutLint.h"

#include <cmath>
#include <regex>
#include <vector>

#include "engine/display/Container.h"
#include "engine/display/NineSlice.h"
#include "engine/display/Picture.h"
#include "engine/display/Quad.h"
#include "engine/display/Stage.h"
#include "engine/ui/Label.h"
#include "engine/ui/ScrollContainer.h"

namespace velna {

namespace {

using engine::display::Container;
using engine::display::DisplayObject;
using engine::display::Rect;

// The controls a player must be able to use whenever they take taps.
const std::regex kMustUse(
    "decision_[0-9]+|btn_send|btn_skip|popup_confirm|popup_close|gameover_close|shop_close|start_button|"
    "social_(bewertung|facebook|weiter)|phonecall_hangup|mainmenu_close|picture_show_close|btn_menu");

// Less than this much of a pixel in both directions is no overlap (glyph boxes touch at line ends).
constexpr float kOverlapPixels = 2;
// An object at least this opaque hides what lies below it.
constexpr float kOpaque = 0.75f;

struct Seen {
    DisplayObject* object;
    size_t order;  // drawing order
    float alpha;   // the product of the alphas up to the stage
    Rect rect;     // on the stage, cut to every clipping ancestor and the stage
};

float alphaUp(const DisplayObject* o) {
    float a = 1;
    for (; o; o = o->parent()) a *= o->alpha();
    return a;
}

// How opaque an object is over what lies below it in the same view: the fade of the whole root
// (a stage child, as in a reload) dims above and below alike.
float alphaOver(const DisplayObject* o) {
    float a = 1;
    for (; o && o->parent() && o->parent()->parent(); o = o->parent()) a *= o->alpha();
    return a;
}

bool visibleUp(const DisplayObject* o) {
    for (; o; o = o->parent())
        if (!o->visible()) return false;
    return true;
}

bool touchableUp(const DisplayObject* o) {
    for (; o; o = o->parent())
        if (!o->visible() || !o->touchable()) return false;
    return true;
}

bool isAncestor(const DisplayObject* a, const DisplayObject* of) {
    for (const DisplayObject* p = of ? of->parent() : nullptr; p; p = p->parent())
        if (p == a) return true;
    return false;
}

bool empty(const Rect& r) { return r.width <= 0 || r.height <= 0; }

// The view an object belongs to: the child of a layer (the chat, the header, a popup, an overlay) or
// of the stage that holds it.
const DisplayObject* viewOf(const DisplayObject* o) {
    for (; o && o->parent(); o = o->parent()) {
        const DisplayObject* p = o->parent();
        if (!p->parent() || p->name().ends_with("Layer")) return o;
    }
    return o;
}

// The object's name, with the names of its named ancestors before it (the chat's message_14/bubble_text).
std::string namePath(const DisplayObject* o) {
    std::string path;
    int parts = 0;
    for (; o && parts < 3; o = o->parent()) {
        if (o->name().empty() || o->name() == "root" || o->name().ends_with("Layer")) continue;
        path = path.empty() ? o->name() : o->name() + "/" + path;
        ++parts;
    }
    return path.empty() ? "(unnamed)" : path;
}

// The stage rectangle left of r (in o's space) after every clipping ancestor; scrollers optional.
Rect clipped(const DisplayObject* o, Rect local, bool throughScrollers, bool* cutByFrame = nullptr) {
    Rect r = engine::display::transformRect(o->transformTo(nullptr), local);
    for (const DisplayObject* p = o->parent(); p; p = p->parent()) {
        auto* c = dynamic_cast<const Container*>(p);
        if (!c || !c->clipRect()) continue;
        Rect clip = engine::display::transformRect(c->transformTo(nullptr), *c->clipRect());
        Rect cut = engine::display::rectIntersection(r, clip);
        bool scroller = dynamic_cast<const engine::ui::ScrollContainer*>(p) != nullptr;
        if (!scroller && cutByFrame && !empty(cut) && (cut.width + 0.5f < r.width || cut.height + 0.5f < r.height))
            *cutByFrame = true;
        if (scroller && !throughScrollers) continue;
        r = cut;
    }
    return r;
}

nlohmann::json finding(const std::string& kind, const DisplayObject* o, const Rect& r, const std::string& text = {}) {
    nlohmann::json f = {{"kind", kind}, {"name", namePath(o)}, {"x", std::round(r.x)}, {"y", std::round(r.y)},
                        {"width", std::round(r.width)}, {"height", std::round(r.height)}};
    if (!text.empty()) f["text"] = text;
    return f;
}

template <typename Fn>
void walk(DisplayObject* o, Fn&& fn) {
    fn(o);
    if (auto* c = dynamic_cast<Container*>(o))
        for (size_t i = 0; i < c->numChildren(); ++i) walk(c->childAt(i), fn);
}

bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::vector<std::string> lintWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    size_t letters = 0;
    auto flush = [&] {
        while (!word.empty() && word.back() == '\'') word.pop_back();
        if (letters >= 2) words.push_back(word);
        word.clear();
        letters = 0;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isalpha(c)) {
            word += static_cast<char>(c);
            ++letters;
        } else if (c >= 0x80) {
            // A character outside ASCII: letters of other alphabets (ä, ß) belong to the word; the
            // typographic ones (… – ’) end it.
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            std::string ch = text.substr(i, len);
            i += len - 1;
            if (c == 0xE2 || c >= 0xF0) {
                flush();
            } else {
                word += ch;
                ++letters;
            }
        } else if (c == '\'' && !word.empty()) {
            word += '\'';
        } else {
            flush();
        }
    }
    flush();
    return words;
}

LintLanguage lintLanguage(const std::vector<std::string>& ownTexts, const std::vector<std::string>& otherTexts) {
    std::unordered_set<std::string> own;
    for (const auto& t : ownTexts)
        for (auto& w : lintWords(t)) own.insert(std::move(w));
    LintLanguage language;
    for (const auto& t : otherTexts)
        for (auto& w : lintWords(t))
            if (!own.count(w)) language.foreignWords.insert(std::move(w));
    return language;
}

std::string lintKey(const nlohmann::json& f) {
    return f.value("kind", "") + "|" + f.value("name", "") + "|" + f.value("text", "") + "|" + f.value("detail", "");
}

nlohmann::json lintStage(engine::display::Stage& stage, const LintLanguage* language) {
    nlohmann::json found = nlohmann::json::array();
    // The player's screen: the column of the stage that the root is clipped to (all of a portrait one).
    Rect screen{0, 0, static_cast<float>(stage.stageWidth()), static_cast<float>(stage.stageHeight())};
    if (auto* root = dynamic_cast<Container*>(stage.childByName("root")); root && root->clipRect())
        screen = engine::display::transformRect(root->transformTo(nullptr), *root->clipRect());

    std::vector<Seen> labels, covers, controls;
    size_t order = 0;
    walk(&stage, [&](DisplayObject* o) {
        ++order;
        if (!visibleUp(o)) return;
        float alpha = alphaUp(o);
        if (auto* label = dynamic_cast<engine::ui::Label*>(o)) {
            if (alpha <= 0.05f || isBlank(label->visibleText())) return;
            Rect text = label->textBounds();
            if (empty(text)) return;
            Rect r = engine::display::rectIntersection(clipped(o, text, true), screen);
            if (empty(r)) return;  // scrolled away or off the screen: not shown
            labels.push_back({o, order, alpha, r});
        } else if (dynamic_cast<engine::display::Picture*>(o) || dynamic_cast<engine::display::NineSlice*>(o) ||
                   dynamic_cast<engine::display::Quad*>(o)) {
            if (alphaOver(o) < kOpaque) return;
            Rect r = engine::display::rectIntersection(clipped(o, o->localBounds(), true), screen);
            if (!empty(r)) covers.push_back({o, order, alpha, r});
        }
        if (std::regex_match(o->name(), kMustUse) && touchableUp(o)) {
            Rect r = o->boundsIn(nullptr);
            if (!empty(r)) controls.push_back({o, order, alpha, r});
        }
    });

    // Whether something opaque drawn after `below` (and not after `above`, when given) hides rect.
    auto hidden = [&](const Seen& below, const Seen* above, const Rect& rect) {
        for (const auto& c : covers) {
            if (c.order <= below.order || (above && c.order >= above->order)) continue;
            if (isAncestor(c.object, below.object)) continue;
            Rect in = engine::display::rectIntersection(c.rect, rect);
            if (in.width + 0.5f >= rect.width && in.height + 0.5f >= rect.height) return true;
        }
        return false;
    };

    for (const auto& l : labels) {
        auto* label = static_cast<engine::ui::Label*>(l.object);
        const std::string& text = label->visibleText();
        if (hidden(l, nullptr, l.rect)) continue;  // under a popup's or an overlay's backdrop
        if (label->boxWidth() > 0 && label->textWidth() > label->boxWidth() + 1) {
            auto f = finding("label_overflow", l.object, l.rect, text);
            f["detail"] = "text " + std::to_string(static_cast<int>(label->textWidth())) + " px in a box of " +
                          std::to_string(static_cast<int>(label->boxWidth()));
            found.push_back(f);
        }
        bool cutByFrame = false;
        Rect whole = engine::display::transformRect(l.object->transformTo(nullptr), label->textBounds());
        clipped(l.object, label->textBounds(), false, &cutByFrame);
        // What is left after every clip (a list's entries scrolled half out of it are not cut) and
        // what of that the screen shows.
        Rect inFrames = clipped(l.object, label->textBounds(), true);
        Rect onScreen = engine::display::rectIntersection(inFrames, screen);
        auto withDetail = [](nlohmann::json f, const std::string& detail) {
            f["detail"] = detail;
            return f;
        };
        if (cutByFrame)
            found.push_back(withDetail(finding("label_cut", l.object, whole, text), "cut by its frame"));
        else if (!empty(inFrames) && (onScreen.width + 0.5f < inFrames.width || onScreen.height + 0.5f < inFrames.height))
            found.push_back(withDetail(finding("label_cut", l.object, whole, text), "runs past the screen's edge"));
        for (const auto& c : controls) {
            // A control's own caption (a label beside it in its group) belongs on it.
            if (isAncestor(c.object, l.object) || c.alpha <= 0.05f || c.object->parent() == l.object->parent()) continue;
            // An overlay's buttons lie over other views' texts on purpose.
            if (viewOf(c.object) != viewOf(l.object)) continue;
            Rect in = engine::display::rectIntersection(l.rect, c.rect);
            if (in.width > kOverlapPixels && in.height > kOverlapPixels)
                found.push_back(withDetail(finding("label_over_control", l.object, l.rect, text), namePath(c.object)));
        }
        if (language && !language->fixedTexts.count(text)) {
            for (const auto& word : lintWords(text))
                if (language->foreignWords.count(word)) {
                    found.push_back(withDetail(finding("foreign_text", l.object, l.rect, text), word));
                    break;
                }
        }
    }

    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const auto& a = labels[i];
            const auto& b = labels[j];
            if (isAncestor(a.object, b.object) || isAncestor(b.object, a.object)) continue;
            Rect in = engine::display::rectIntersection(a.rect, b.rect);
            if (in.width <= kOverlapPixels || in.height <= kOverlapPixels) continue;
            const Seen& lower = a.order < b.order ? a : b;
            const Seen& upper = a.order < b.order ? b : a;
            if (hidden(lower, &upper, in) || hidden(upper, nullptr, in)) continue;
            auto f = finding("text_overlap", upper.object, in, static_cast<engine::ui::Label*>(upper.object)->visibleText());
            f["detail"] = namePath(lower.object) + ": " + static_cast<engine::ui::Label*>(lower.object)->visibleText();
            found.push_back(f);
        }

    for (const auto& c : controls) {
        Rect on = engine::display::rectIntersection(c.rect, screen);
        engine::display::Point centre{c.rect.x + c.rect.width / 2, c.rect.y + c.rect.height / 2};
        if (on.width * on.height < 0.5f * c.rect.width * c.rect.height || !engine::display::rectContains(screen, centre)) {
            found.push_back(finding("control_offscreen", c.object, c.rect));
            continue;
        }
        const DisplayObject* hit = stage.hitTest(centre);
        bool reaches = false;
        for (const DisplayObject* h = hit; h; h = h->parent())
            if (h == c.object) reaches = true;
        // Under a modal overlay (a popup's or the shop's dimming, a full-screen picture, the call)
        // the controls below wait on purpose; only something smaller lying over a control hides it.
        bool modal = false;
        for (const DisplayObject* h = hit; h && !reaches && !modal; h = h->parent()) {
            if (h == &stage || isAncestor(h, c.object)) break;
            Rect b = h->boundsIn(nullptr);
            modal = b.width * b.height >= 0.9f * screen.width * screen.height;
        }
        if (modal) continue;
        if (!reaches) {
            auto f = finding("control_covered", c.object, c.rect);
            f["detail"] = hit ? namePath(hit) : "nothing takes the tap";
            found.push_back(f);
            continue;
        }
        // Transparent while it takes taps. The whole screen's fade (a reload) dims everything alike;
        // the information popup's confirm button is invisible on purpose (only its Ok shows), the
        // game-over screen's close button reacts before it has faded in; a button under its own
        // look (the disabled send picture over the send button) is seen.
        if (alphaOver(c.object) <= 0.01f) {
            bool invisibleByDesign = (c.object->name() == "popup_confirm" || c.object->name() == "gameover_close") &&
                                     c.object->alpha() == 0;
            for (const auto& cover : covers)
                if (cover.order > c.order && !cover.object->touchable() &&
                    engine::display::rectContains(cover.rect, centre))
                    invisibleByDesign = true;
            if (!invisibleByDesign) found.push_back(finding("control_transparent", c.object, c.rect));
        }
    }
    return found;
}

}  // namespace velna
