// The layout lint of the drawn views: looks at the stage as the player sees it at one moment and
// reports what a player could not read or use. Four kinds of finding:
//
// - "label_overflow": a label's text is wider than its box; "label_cut": its text runs past the
//   screen's edge or out of a frame that clips it (a scrolling list is not such a frame: its
//   entries scroll in and out); "label_over_control": its text runs under or over a button the
//   player must use.
// - "control_offscreen", "control_covered", "control_transparent": a control the player must use
//   (answers, send, skip, popup buttons, close buttons, the social offer, the call's hang-up) takes
//   taps but lies off the screen, under something else that takes the tap, or fully transparent.
// - "text_overlap": the texts of two labels are drawn over each other (neither hidden by something
//   opaque drawn between them).
// - "foreign_text": a shown text holds a word that only the other language's texts use.
//
// Each finding is a JSON object: kind, name (the object's name path), text, x, y, width, height, and
// for some kinds detail (the other label, the covering object).
#pragma once

#include <functional>
#include <string>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace engine::display {
class Stage;
}

namespace velna {

struct LintLanguage {
    // Words of the other language's texts that no text of the player's language uses.
    std::unordered_set<std::string> foreignWords;
    // Texts that are the same in every language by design (the skip button's "skip").
    std::unordered_set<std::string> fixedTexts = {"skip", "Ok", "Deu", "Eng"};
};

// The words of a text: runs of letters (any script) and apostrophes, at least two letters long.
std::vector<std::string> lintWords(const std::string& text);

// Words of the other language's texts that do not occur in the player's language's texts.
LintLanguage lintLanguage(const std::vector<std::string>& ownTexts, const std::vector<std::string>& otherTexts);

// Every finding on the stage now; language may be null (no language check).
nlohmann::json lintStage(engine::display::Stage& stage, const LintLanguage* language);

// The key a finding is known by across frames (kind, name and text).
std::string lintKey(const nlohmann::json& finding);

}  // namespace velna
