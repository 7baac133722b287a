// The share service over a recording share dialog: which outcomes count as a completed share, that
// only the first outcome of the latest share is reported, and that a dialog which cannot be set up or
// is missing (the desktop) leaves every share failed.
#include <gtest/gtest.h>

#include <stdexcept>

#include "velna/view/components/overlays/shop/FbUtil.h"

using velna::FbUtil;
using velna::ShareDialog;
using Outcome = ShareDialog::Outcome;

namespace {

// The tests drive FbUtil through a dialog that gives no answer by itself: it stores the link and
// the callback of a share, and a test calls the stored callback later, in the order it wants. What
// FbUtil passes on lands in a local reports vector through the callback given to its constructor,
// so comparing that vector checks both the values and how many reports came. Two switches make the
// dialog unsupported or make its init throw.
class FakeDialog : public ShareDialog {
  public:
    bool supported = true;
    bool initFails = false;
    int inits = 0;
    std::vector<std::string> links;
    // Grows in step with links, so pending[n] answers the share of links[n].
    std::vector<OutcomeFn> pending;

    bool isSupported() const override { return supported; }
    void init() override {
        // Counted before the throw, so a failing init still shows up as one attempt.
        ++inits;
        if (initFails) throw std::runtime_error("no extension");
    }
    void shareLink(const std::string& link, OutcomeFn outcome) override {
        links.push_back(link);
        pending.push_back(std::move(outcome));
    }
};

}  // namespace

TEST(FbUtil, onlyACompletedShareIsReportedAsSuccessAndEachShareReportsOnce) {
    std::vector<std::pair<Outcome, bool>> cases = {
        {Outcome::Completed, true}, {Outcome::Cancelled, false}, {Outcome::Failed, false}};
    for (auto& [outcome, success] : cases) {
        auto dialog = std::make_shared<FakeDialog>();
        std::vector<bool> reports;
        FbUtil fb(dialog, [&](bool ok) { reports.push_back(ok); });
        ASSERT_TRUE(fb.isSupported());
        fb.shareLink("https://velna.example/de/", "title", "desc");
        // Starting a share must not report yet; the result waits for the dialog's outcome.
        EXPECT_TRUE(reports.empty());
        ASSERT_EQ(dialog->links, std::vector<std::string>{"https://velna.example/de/"});
        dialog->pending[0](outcome);
        dialog->pending[0](Outcome::Completed);  // a stray second report changes nothing
        EXPECT_EQ(reports, std::vector<bool>{success});
    }
}

TEST(FbUtil, aLateOutcomeOfAnEarlierShareIsIgnored) {
    auto dialog = std::make_shared<FakeDialog>();
    std::vector<bool> reports;
    FbUtil fb(dialog, [&](bool ok) { reports.push_back(ok); });
    fb.shareLink("a");
    fb.shareLink("b");
    // pending[0] belongs to share a, which b has replaced, so even Completed must leave reports
    // empty.
    dialog->pending[0](Outcome::Completed);
    EXPECT_TRUE(reports.empty());
    dialog->pending[1](Outcome::Cancelled);
    EXPECT_EQ(reports, std::vector<bool>{false});
}

TEST(FbUtil, withoutAUsableDialogEveryShareFailsAtOnce) {
    auto unsupported = std::make_shared<FakeDialog>();
    unsupported->supported = false;
    auto broken = std::make_shared<FakeDialog>();
    broken->initFails = true;
    for (const auto& dialog : {std::shared_ptr<FakeDialog>(), unsupported, broken}) {
        std::vector<bool> reports;
        FbUtil fb(dialog, [&](bool ok) { reports.push_back(ok); });
        EXPECT_FALSE(fb.isSupported());
        fb.shareLink("https://velna.example/de/");
        EXPECT_EQ(reports, std::vector<bool>{false});
        if (dialog) {
            EXPECT_TRUE(dialog->links.empty());
        }
    }
    // An unsupported dialog must not be initialised at all; the broken one is tried once and not
    // again by shareLink.
    EXPECT_EQ(unsupported->inits, 0);
    EXPECT_EQ(broken->inits, 1);
}
