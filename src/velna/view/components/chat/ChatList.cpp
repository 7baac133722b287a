#include "velna/view/components/chat/ChatList.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/display/Stage.h"
#include "velna/Config.h"
#include "velna/view/components/chat/EmptySpace.h"

namespace velna {

namespace {
constexpr float kScrollbarWidth = 7;
constexpr float kScrollbarThumbHeight = 169;
constexpr float kEndSpacerWidth = 1;

// The scroller of the list. Chat entries are never touchable, so a finger on a message (or on the
// free space between messages) finds no child; the scroller itself then takes the touch, so the
// player can drag and throw the list anywhere inside its viewport.
//
// Its children are exactly the list's entries (the spacer included), and an entry knows the height
// it is stacked by: the content ends at the lowest entry's stacked bottom, which the list keeps as
// it stacks. That is measured without walking every entry's display objects, which a long history
// (thousands of entries, the content measured again whenever one joins or moves) cannot afford.
class ChatScroller final : public engine::ui::ScrollContainer {
public:
    ChatScroller(float width, float height, const std::vector<ChatListEntry*>& entries,
                 std::function<float()> bottom, std::function<void()> entryMoved)
        : ScrollContainer(width, height),
          m_entries(entries),
          m_bottom(std::move(bottom)),
          m_entryMoved(std::move(entryMoved)) {}
    engine::display::DisplayObject* hitTest(engine::display::Point local) override {
        if (auto* hit = ScrollContainer::hitTest(local)) return hit;
        if (!visible() || !touchable()) return nullptr;
        return engine::display::rectContains(localBounds(), local) ? this : nullptr;
    }

protected:
    void childGeometryChanged(engine::display::DisplayObject* child) override {
        ScrollContainer::childGeometryChanged(child);
        m_entryMoved();
    }
    float measureContentHeight() const override {
        // Anything put in by someone else than the list is measured the general way.
        if (m_entries.size() != numChildren()) return ScrollContainer::measureContentHeight();
        return m_bottom();
    }

private:
    const std::vector<ChatListEntry*>& m_entries;
    std::function<float()> m_bottom;
    std::function<void()> m_entryMoved;
};
}  // namespace

float ChatList::listHeight(const Config& config, float headerHeight, float bottomHeight) {
    return static_cast<float>(config.stageHeight) - headerHeight - bottomHeight + 13;
}

ChatList::ChatList(AppContext& app, ViewServices& views, float height)
    : MainView(app, views), m_height(height) {
    setName("chatlist");
}

ChatList::~ChatList() {
    m_thumbShow = {};
}

bool ChatList::isAnchorType(const std::string& type) {
    return type == "decision" || type == "messageuser" || type == "messagestatus";
}

void ChatList::onAddedToStage() {
    if (!m_scroll) build();
    // A frame that took no time moved nothing: it does not count towards the next culling.
    m_frameConnection = enterFrame().connect([this](double ms) {
        if (ms > 0) onFrame();
    });
    m_endConnection = m_scroll->scrollEnded().connect([this] { movementEnded(); });
    if (!m_ready) {
        // The first page (the newest entries) is laid out before the list counts as ready.
        loadPage();
        m_ready = true;
    }
}

void ChatList::onRemovedFromStage() {
    teardown();
}

void ChatList::build() {
    const float width = static_cast<float>(app.config->stageWidth) - 3;
    m_scroll = addNew<ChatScroller>(
        width, m_height, m_items, [this] { return contentBottom(); },
        [this] {
            // The entries of the page coming in are measured apart.
            if (!m_bringingIn) m_stackMeasured = false;
        });
    m_scroll->setName("chatlist_scroller");
    m_scroll->setVerticalScrollEnabled(true);
    m_scroll->setDecelerationRate(0.998f);
    m_scroll->setElasticEdges(true);
    m_scroll->setMinimumDragDistance(0.34f);
    m_scroll->setThrowElasticity(0.05f);

    const float barWidth = sx(kScrollbarWidth);
    m_scrollBar =
        addNew<engine::ui::ScrollBar>(texture("scrollbar"), barWidth, m_height, kScrollbarThumbHeight);
    m_scrollBar->setName("chatlist_scrollbar");
    m_scrollBar->setX(width - barWidth);
    m_scrollBar->setTouchable(false);
    m_scrollBar->attach(*m_scroll);

    m_spacer = m_scroll->addChild(std::make_unique<EmptySpace>(app, views, kEndSpacerWidth, kEndMargin));
    m_items.push_back(m_spacer);
}

ChatListEntry* ChatList::addItem(std::unique_ptr<ChatListEntry> item) {
    if (!item) return nullptr;
    ChatListEntry* raw = item.get();
    if (!m_ready || !m_scroll || m_holding) {
        m_pending.push_back(std::move(item));
        return raw;
    }
    // Below the anchor (a decision list, a player's or a status message) or at the insertion point.
    const float base = std::floor(m_latest ? m_latest->y() : m_spacer->y());
    float top = base + raw->gap();
    if (m_latest) {
        // A finished decision list gives its place to what follows it, without that entry's gap.
        top = m_latest->type() == "decision" ? base : base + m_latest->entryHeight() + raw->gap();
    }
    raw->setY(top);
    m_scroll->addChildAt(std::move(item), m_scroll->numChildren() - 1);
    m_items.insert(m_items.end() - 1, raw);

    const float bottom = raw->y() + raw->entryHeight();
    if (bottom > m_spacer->y()) m_spacer->setY(bottom);  // the spacer never moves up here
    m_stackMeasured = false;
    if (isAnchorType(raw->type())) {
        m_latest = raw;
        m_spacer->setSpaceHeight(kAnchorMargin);
    } else if (m_latest) {
        m_latest = nullptr;
        m_spacer->setSpaceHeight(kEndMargin);
    }
    refreshList();
    return raw;
}

std::unique_ptr<ChatListEntry> ChatList::removeItem(ChatListEntry* item) {
    if (!m_scroll || !item || item == m_spacer) return nullptr;
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end()) return nullptr;
    size_t index = static_cast<size_t>(it - m_items.begin());
    const bool unplaced = index < m_unplaced;
    float start =
        index > m_unplaced ? m_items[index - 1]->y() + m_items[index - 1]->entryHeight() : item->y();
    m_items.erase(it);
    if (unplaced) --m_unplaced;
    m_shown.erase(std::remove(m_shown.begin(), m_shown.end(), item), m_shown.end());
    if (m_latest == item) m_latest = nullptr;
    auto owned = m_scroll->removeChild(item);
    // The entries that followed close up without gaps.
    for (size_t i = unplaced ? m_items.size() : index; i < m_items.size(); ++i) {
        m_items[i]->setY(start);
        start += m_items[i]->entryHeight();
    }
    m_stackMeasured = false;
    owned.release();
    return std::unique_ptr<ChatListEntry>(item);
}

void ChatList::scrollToEnd(bool force, double speed) {
    if (!m_ready || !m_scroll) return;
    m_stackMeasured = false;
    m_scroll->layout();
    const float end = m_scroll->maxVerticalScrollPosition();
    if ((force || !m_scroll->isScrolling()) && end > 0) {
        if (m_scrollBar) m_scrollBar->thumb()->setVisible(false);
        m_scroll->scrollToPosition(end, speed);
        m_scrollEndBefore = end;
        events.dispatchEvent(HIDE_TOPBUTTON);
        // A jump is a whole movement at once; it ends here, as an animated scroll ends later.
        if (speed <= 0) movementEnded();
        return;
    }
    // Moving already: once the movement ends at the end of the list, the list follows on to the new
    // end (an entry added while the list was still scrolling to the previous one would stay below the
    // view). A player who is reading further up is left where they are.
    if (m_scroll->isScrolling()) m_followEnd = speed;
    refreshList();
}

void ChatList::refreshList() {
    m_frameCounter = 0;
    if (!m_scroll) return;
    const float position = m_scroll->verticalScrollPosition();
    const float viewHeight = m_scroll->viewportHeight();
    const float distanceToEnd = m_scroll->maxVerticalScrollPosition() - position;
    events.dispatchEvent(distanceToEnd > viewHeight ? SHOW_TOPBUTTON : HIDE_TOPBUTTON);

    const float viewTop = position, viewBottom = position + viewHeight;
    // Only the list shows entries: those it has shown are the ones that may have to be hidden.
    size_t kept = 0;
    for (ChatListEntry* entry : m_shown) {
        if (entry->status() != IChatListEntry::STATUS_SHOWN) continue;
        const float top = entry->y();
        if (top > viewBottom || top + entry->entryHeight() < viewTop)
            entry->hide();
        else
            m_shown[kept++] = entry;
    }
    m_shown.resize(kept);
    // The entries in view, found by their bottoms, which grow down the stack (an inactive entry keeps
    // its old place; it takes no room and is never shown again). The page coming in is not stacked
    // yet and stays hidden. By index: an entry's show may change the list (an entry that removes
    // itself).
    auto bottomOf = [](const ChatListEntry* e) { return e->y() + e->entryHeight(); };
    size_t i = static_cast<size_t>(
        std::partition_point(
            m_items.begin() + static_cast<std::ptrdiff_t>(std::min(m_unplaced, m_items.size())),
            m_items.end(), [&](const ChatListEntry* e) { return bottomOf(e) < viewTop; }) -
        m_items.begin());
    while (i > m_unplaced && bottomOf(m_items[i - 1]) >= viewTop) --i;
    for (; i < m_items.size(); ++i) {
        ChatListEntry* entry = m_items[i];
        if (entry->y() > viewBottom) {
            if (entry->inactiveEntry()) continue;
            break;
        }
        if (bottomOf(entry) < viewTop || entry->status() != IChatListEntry::STATUS_HIDDEN) continue;
        entry->show();
        if (entry->status() == IChatListEntry::STATUS_SHOWN) m_shown.push_back(entry);
    }
    if (!m_loading && !m_holding && position < 1 && (hasPending() || m_unplaced > 0)) loadPage();
}

void ChatList::holdHistory(bool hold) {
    m_holding = hold;
    if (hold || !m_ready || !hasPending()) return;
    loadPage();
    // The newest entry of the history is the anchor of what follows, as if it had been added last.
    if (m_items.size() < 2) return;
    ChatListEntry* newest = m_items[m_items.size() - 2];
    const bool anchor = isAnchorType(newest->type());
    m_latest = anchor ? newest : nullptr;
    m_spacer->setSpaceHeight(anchor ? kAnchorMargin : kEndMargin);
}

void ChatList::setOlderHistory(OlderEntries older) {
    m_older = std::move(older);
}

void ChatList::loadPage() {
    if (m_loading || !m_scroll) return;
    topUpPending();
    if (m_ready && m_pending.empty() && m_unplaced == 0) return;
    m_loading = true;
    m_scroll->stopScrolling();
    // The page coming in ahead of the view, if one is, is completed.
    takeFromPending(static_cast<size_t>(ITEMS_PER_PAGE) -
                    std::min(m_unplaced, static_cast<size_t>(ITEMS_PER_PAGE)));
    const size_t count = m_unplaced;
    m_unplaced = 0;
    float pageBottom = 0;
    restack(count, pageBottom);
    if (m_ready) {
        m_stackMeasured = false;
        m_scroll->layout();
        m_scroll->setVerticalScrollPosition(pageBottom - kPageOverlap);
        // The entries now in view were hidden by their set-up or by the jump.
        refreshList();
    } else {
        refreshList();
    }
    m_loading = false;
}

void ChatList::topUpPending() {
    // The older history gives its entries when the ones made before run short of a page; once it
    // gives fewer than asked for, it has no more.
    while (m_older && m_pending.size() < static_cast<size_t>(ITEMS_PER_PAGE)) {
        const size_t wanted = ITEMS_PER_PAGE - m_pending.size();
        auto older = m_older(wanted);
        if (older.size() < wanted) m_older = {};
        for (auto it = older.rbegin(); it != older.rend(); ++it) m_pending.push_front(std::move(*it));
    }
}

void ChatList::takeFromPending(size_t n) {
    for (; n > 0 && !m_pending.empty(); --n) {
        auto entry = std::move(m_pending.back());
        m_pending.pop_back();
        ChatListEntry* raw = entry.get();
        // Joining the stage builds the entry; it ends its set-up hidden.
        m_bringingIn = true;
        m_scroll->addChildAt(std::move(entry), 0);
        m_bringingIn = false;
        m_items.insert(m_items.begin(), raw);
        ++m_unplaced;
    }
}

void ChatList::pageAhead() {
    if (m_loading || m_holding || !m_ready || !m_scroll) return;
    if (!hasPending() && m_unplaced == 0) return;
    // A page already begun is finished even when the player has turned back down.
    const float position = m_scroll->verticalScrollPosition(), viewHeight = m_scroll->viewportHeight();
    if (m_unplaced == 0 && position >= kPageAheadViewports * viewHeight) return;
    topUpPending();
    m_loading = true;
    const size_t room =
        static_cast<size_t>(ITEMS_PER_PAGE) - std::min(m_unplaced, static_cast<size_t>(ITEMS_PER_PAGE));
    const int share = position < viewHeight / 2 ? kEntriesPerFrameNearTop : kEntriesPerFrame;
    takeFromPending(std::min(room, static_cast<size_t>(share)));
    if (m_unplaced >= static_cast<size_t>(ITEMS_PER_PAGE) || m_pending.empty()) placePageAhead();
    m_loading = false;
    // The rest comes on the next frames, also when nothing else asks for them.
    if ((m_unplaced > 0 || hasPending()) && stage()) stage()->requestFrame();
}

void ChatList::placePageAhead() {
    const size_t count = m_unplaced;
    m_unplaced = 0;
    // What the player sees is held by the first stacked entry below the new page.
    ChatListEntry* anchor = nullptr;
    for (size_t i = count; i < m_items.size() && !anchor; ++i)
        if (!m_items[i]->inactiveEntry()) anchor = m_items[i];
    const float before = anchor ? anchor->y() : 0;
    float pageBottom = 0;
    restack(count, pageBottom);
    if (anchor) m_scroll->shiftScrollPosition(anchor->y() - before);
    refreshList();
}

float ChatList::contentBottom() {
    auto bottomOf = [](const ChatListEntry* e) { return e->y() + e->entryHeight(); };
    if (!m_stackMeasured) {
        m_stackBottom = 0;
        for (size_t i = m_unplaced; i < m_items.size(); ++i)
            m_stackBottom = std::max(m_stackBottom, bottomOf(m_items[i]));
        m_stackMeasured = true;
    }
    float bottom = m_stackBottom;
    for (size_t i = 0; i < m_unplaced && i < m_items.size(); ++i)
        bottom = std::max(bottom, bottomOf(m_items[i]));
    return bottom;
}

void ChatList::restack(size_t newCount, float& pageBottom) {
    float running = 0, lowest = 0;
    pageBottom = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        ChatListEntry* entry = m_items[i];
        const float height = entry->entryHeight();
        if (!entry->inactiveEntry()) {
            entry->setY(running + entry->gap());
            running = entry->y() + height;
        }
        lowest = std::max(lowest, entry->y() + height);
        if (i + 1 == newCount) pageBottom = running;
    }
    // The walk measured the stack on the way (every entry is stacked now).
    m_stackBottom = lowest;
    m_stackMeasured = true;
}

void ChatList::onFrame() {
    if (!m_ready || !m_scroll) return;
    pageAhead();
    if (!m_scroll || !m_scroll->isScrolling()) return;
    if (++m_frameCounter >= LIST_REFRESH) refreshList();
}

void ChatList::movementEnded() {
    if (m_followEnd && m_scroll) {
        double speed = *m_followEnd;
        m_followEnd.reset();
        m_stackMeasured = false;
        m_scroll->layout();
        const float end = m_scroll->maxVerticalScrollPosition();
        const float position = m_scroll->verticalScrollPosition();
        if (end > position + 1 && position >= m_scrollEndBefore - 1) {
            scrollToEnd(true, speed);
            return;
        }
    }
    refreshList();
    auto* thumb = m_scrollBar ? m_scrollBar->thumb() : nullptr;
    if (thumb && !thumb->visible()) {
        thumb->setAlpha(0);
        thumb->setVisible(true);
        m_thumbShow = views.juggler->delayedCall(kThumbDelay, [thumb] { thumb->setAlpha(1); });
    }
}

void ChatList::teardown() {
    m_frameConnection = {};
    m_endConnection = {};
    m_thumbShow = {};
    if (!m_scroll) return;
    m_scroll->stopScrolling();
    m_latest = nullptr;
    m_spacer = nullptr;
    m_items.clear();
    m_shown.clear();
    m_unplaced = 0;
    m_stackMeasured = false;
    // Every entry is disposed and dropped, the first one first; a failure ends the clean-up quietly.
    try {
        while (m_scroll->numChildren() > 0) {
            auto child = m_scroll->removeChildAt(0);
            if (auto* entry = dynamic_cast<ChatListEntry*>(child.get())) entry->dispose();
        }
    } catch (...) {
    }
    removeChild(m_scrollBar);
    removeChild(m_scroll);
    m_scrollBar = nullptr;
    m_scroll = nullptr;
    m_ready = false;
}

void ChatList::dispose() {
    teardown();
    for (auto& entry : m_pending) {
        try {
            entry->dispose();
        } catch (...) {
        }
    }
    m_pending.clear();
    m_older = {};
}

}  // namespace velna
