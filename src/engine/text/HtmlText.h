// The small HTML subset that text controls render (documented in docs/TEXT.md): <b>/<strong>,
// <i>/<em>, <br>, <p>, <font color face size>, the entities &amp; &lt; &gt; &quot; &apos; &nbsp; and
// numeric ones. Unknown tags are dropped and their content kept; a "<" that starts no tag is text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

// A stretch of text in one style; lineBreak runs carry no text.
struct TextRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    std::optional<uint32_t> color;
    std::optional<std::string> face;
    std::optional<float> size;
    bool lineBreak = false;
};

std::vector<TextRun> parseHtml(std::string_view html);
// Plain text: one run per line, split at "\n".
std::vector<TextRun> plainRuns(std::string_view text);
// "#rrggbb", "rrggbb" or "#rgb"; nullopt when it is none of these.
std::optional<uint32_t> parseColor(std::string_view s);

}  // namespace engine::text
