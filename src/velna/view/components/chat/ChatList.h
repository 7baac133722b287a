// The scrolling column of chat entries between the header and the bottom bar. The chat view makes
// every entry and hands it over with addItem; the list stacks entries with their gaps, keeps only the
// entries inside the viewport visible, pages older history in (20 at a time), and scrolls to the
// newest entry on request. It raises "showTopButton" while the player is more than one screen above
// the end and "hideTopButton" otherwise.
//
// Paging: while the top of the view is less than two viewport heights below the top of the content,
// the next page comes in ahead of the player, an entry or a few per frame (each builds itself as it joins
// the container, hidden, above everything); once the page is complete it is stacked above the
// entries there and the scroll position moves by the page's height, so what the player sees stays
// where it is and a drag, throw or animated scroll goes on. A player who reaches the very top before
// that (a jump to the top) gets the rest of the page at once, with the view placed 40 points above
// the new page's bottom.
//
// The list owns every entry it was given: those waiting in the pending history and those in its
// scroll container. When it leaves the stage it disposes and drops them all.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/anim/Juggler.h"
#include "engine/core/EventDispatcher.h"
#include "engine/ui/ScrollBar.h"
#include "engine/ui/ScrollContainer.h"
#include "velna/view/components/chat/ChatListEntry.h"

namespace velna {

class EmptySpace;

class ChatList : public MainView {
public:
    static constexpr const char* SHOW_TOPBUTTON = "showTopButton";
    static constexpr const char* HIDE_TOPBUTTON = "hideTopButton";
    static constexpr int ITEMS_PER_PAGE = 20;
    static constexpr int LIST_REFRESH = 6;
    static constexpr float kAnchorMargin = 7;  // spacer height below a player's or status message
    static constexpr float kEndMargin = 20;    // spacer height otherwise
    static constexpr float kPageOverlap = 40;  // points of a new page shown at the top of the viewport
    static constexpr double kThumbDelay = 0.2;
    // The next page comes in while the top of the view is less than this many viewport heights below
    // the top of the content. Two: at one entry a frame a page is whole before the view gets within
    // half a viewport of the top at up to 60 points a frame, so scrolling does not need the frames
    // that build several entries at once.
    static constexpr float kPageAheadViewports = 2;
    // Entries of the next page brought in per frame while the view is near the top, and while it is
    // within half a viewport height of the top (the player is quicker than the paging).
    static constexpr int kEntriesPerFrame = 1;
    static constexpr int kEntriesPerFrameNearTop = 4;

    // The viewport's height in pixels: the stage height less the header and the bottom bar, plus 13
    // (the list overlaps both bars slightly).
    static float listHeight(const Config& config, float headerHeight, float bottomHeight);

    ChatList(AppContext& app, ViewServices& views, float height);
    ~ChatList() override;

    // Before the list is ready the entry waits in the pending history; afterwards it is placed below
    // the existing entries. Returns the entry.
    ChatListEntry* addItem(std::unique_ptr<ChatListEntry> item);
    // Takes an entry out and closes the hole; the entry is handed back, not disposed. Null when it is
    // not in the list (or is the trailing spacer).
    std::unique_ptr<ChatListEntry> removeItem(ChatListEntry* item);
    // While held, added entries join the pending history (the replay of the history arrives after the
    // list is on stage); the release lays out the newest page of it.
    void holdHistory(bool hold);
    // Gives at least atLeast entries older than the oldest pending one (oldest first), fewer when the
    // history has no more, none at its beginning.
    using OlderEntries = std::function<std::vector<std::unique_ptr<ChatListEntry>>(size_t atLeast)>;
    // The history older than the pending entries, made when a page needs it.
    void setOlderHistory(OlderEntries older);
    // Scrolls to the newest entry in speed seconds, when forced or the player is not scrolling.
    void scrollToEnd(bool force = false, double speed = 0.4);
    // Shows and hides entries by the viewport, raises the top-button events and pages in history.
    void refreshList();

    engine::ui::ScrollContainer* scrollContent() const { return m_scroll; }
    // The vertical scroll position (for placing the picture viewer over its entry).
    float scrollPosition() const { return m_scroll ? m_scroll->verticalScrollPosition() : 0; }
    engine::ui::ScrollBar* scrollBar() const { return m_scrollBar; }

    bool isReady() const { return m_ready; }
    bool isLoading() const { return m_loading; }
    // Entries made and waiting to be paged in (the older history that is not made yet not counted).
    size_t pendingCount() const { return m_pending.size(); }
    bool hasOlderHistory() const { return static_cast<bool>(m_older); }
    // Entries of the page coming in ahead of the view: in the container (first in items()), built and
    // hidden, but not yet stacked.
    size_t unplacedCount() const { return m_unplaced; }
    // The entries in the container, top to bottom, the trailing spacer last.
    const std::vector<ChatListEntry*>& items() const { return m_items; }
    ChatListEntry* latestEntry() const { return m_latest; }
    EmptySpace* spacer() const { return m_spacer; }

    void dispose() override;

    engine::core::EventDispatcher events;  // "showTopButton", "hideTopButton"

protected:
    void onAddedToStage() override;
    void onRemovedFromStage() override;

private:
    void build();
    void teardown();
    void loadPage();
    bool hasPending() const { return !m_pending.empty() || m_older; }
    // Makes entries of the older history until a page is pending or the history has no more.
    void topUpPending();
    // Moves up to n entries from the pending history to the top of the container, unplaced.
    void takeFromPending(size_t n);
    // The frame's share of paging ahead of the view.
    void pageAhead();
    void placePageAhead();
    void restack(size_t newCount, float& pageBottom);
    // The lowest stacked bottom of the entries (the content's height), the page coming in included.
    float contentBottom();
    void onFrame();
    void movementEnded();
    static bool isAnchorType(const std::string& type);

    float m_height;
    engine::ui::ScrollContainer* m_scroll = nullptr;
    engine::ui::ScrollBar* m_scrollBar = nullptr;
    EmptySpace* m_spacer = nullptr;
    ChatListEntry* m_latest = nullptr;
    std::vector<ChatListEntry*> m_items;
    // Oldest first; pages are taken from the back.
    std::deque<std::unique_ptr<ChatListEntry>> m_pending;
    OlderEntries m_older;
    size_t m_unplaced = 0;
    // The entries the list has shown and not hidden since.
    std::vector<ChatListEntry*> m_shown;
    // The lowest bottom of the stacked entries, measured again after the stack changed and whenever
    // the container is laid out (an entry may have changed its height).
    float m_stackBottom = 0;
    bool m_stackMeasured = false;
    bool m_bringingIn = false;
    bool m_ready = false;
    bool m_loading = false;
    bool m_holding = false;
    int m_frameCounter = 0;
    // A scroll to the end asked for while moving: its speed, done when the movement ends there.
    std::optional<double> m_followEnd;
    float m_scrollEndBefore = 0;
    engine::core::Connection m_frameConnection, m_endConnection;
    engine::anim::AnimHandle m_thumbShow;
};

}  // namespace velna
