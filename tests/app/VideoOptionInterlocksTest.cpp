/*
 * Checks the VideoOptionInterlocks rules that tie the HTML page's two options to "generate HTML"
 * and the expiry box and date picker to "secure video". Shown gives the State a page shows for a
 * set of ticks, and EveryAllowedTicks lists the 24 of 32 tick combinations with no expiry ticked
 * on an unsecured video. ExpectClicks clicks one box from each of them, runs its rule and compares
 * with the starting State changed only as a lambda describes. Further tests cover reset, loading
 * from VideoSettings and a run of clicks on one State.
 */
#include "app/core/VideoOptionInterlocks.h"

#include "app/core/VideoSettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using State = VideoOptionInterlocks::State;

// Shows each box as tick/enabled, so a mismatched State reads like the page.
void PrintTo(const State& s, std::ostream* out) {
  *out << "html " << s.generateHtml << ", show video " << s.showVideoTicked << "/" << s.showVideoEnabled << ", toolbar "
       << s.graphicToolbarTicked << "/" << s.graphicToolbarEnabled << ", secure " << s.secureVideo << ", expiry "
       << s.expiryTicked << "/" << s.expiryEnabled << ", date " << s.expireDateEnabled;
}

namespace {

// The ticks a page can show before a click: every combination the rules allow, each
// option enabled as its box says (an expiry only ticked on a secured video).
struct Ticks {
  bool html;
  bool showVideo;
  bool toolbar;
  bool secure;
  bool expiry;
};

void PrintTo(const Ticks& t, std::ostream* out) {
  *out << "html " << t.html << ", show video " << t.showVideo << ", toolbar " << t.toolbar << ", secure " << t.secure
       << ", expiry " << t.expiry;
}

// Show video and toolbar are enabled by the HTML tick, the expiry box by the secure tick and the
// date picker by the expiry tick.
State Shown(const Ticks& t) {
  State s;
  s.generateHtml = t.html;
  s.showVideoTicked = t.showVideo;
  s.showVideoEnabled = t.html;
  s.graphicToolbarTicked = t.toolbar;
  s.graphicToolbarEnabled = t.html;
  s.secureVideo = t.secure;
  s.expiryTicked = t.expiry;
  s.expiryEnabled = t.secure;
  s.expireDateEnabled = t.expiry;
  return s;
}

std::vector<Ticks> EveryAllowedTicks() {
  std::vector<Ticks> all;
  for (int bits = 0; bits < 32; ++bits) {
    // Bit 0 is HTML, 1 show video, 2 toolbar, 3 secure and 4 expiry; for example bits 9 ticks HTML
    // and secure only.
    const Ticks t{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
    // Bits 16 to 23 would tick an expiry without security; skipping those eight leaves 24
    // combinations.
    if (!t.secure && t.expiry) continue;
    all.push_back(t);
  }
  return all;
}

// A click that ticks or unticks `box` on the page the ticks show: the rule changes what
// `change` says for the box's new tick, and nothing else.
void ExpectClicks(const Ticks& ticks, bool State::*box, void (*rule)(State&), void (*change)(State&, bool ticked)) {
  // Both ticks are tried from every start, so the rule is also checked when the box already held
  // the tick it is given.
  for (bool ticked : {false, true}) {
    State clicked = Shown(ticks);
    clicked.*box = ticked;
    // The expected State is copied after the click but before the rule, so the lambda describes
    // only the rule's own changes.
    State expected = clicked;
    change(expected, ticked);
    rule(clicked);
    EXPECT_EQ(clicked, expected) << "ticked " << ticked;
  }
}

class VideoOptionInterlocksTest : public ::testing::TestWithParam<Ticks> {};

TEST_P(VideoOptionInterlocksTest, GenerateHtmlPageTakesItsTwoOptionsWithItAndLeavesTheSecurityAlone) {
  ExpectClicks(GetParam(), &State::generateHtml, VideoOptionInterlocks::applyGenerateHtml, [](State& s, bool ticked) {
    // Unticking HTML unticks both options as well as disabling them; ticking only enables them,
    // leaving their ticks as they were.
    s.showVideoEnabled = s.graphicToolbarEnabled = ticked;
    if (!ticked) s.showVideoTicked = s.graphicToolbarTicked = false;
  });
}

TEST_P(VideoOptionInterlocksTest, SecureThisVideoEnablesOnlyTheExpiryBoxAndUntickedTakesTheExpiryAway) {
  ExpectClicks(GetParam(), &State::secureVideo, VideoOptionInterlocks::applySecureVideo, [](State& s, bool ticked) {
    s.expiryEnabled = ticked;
    // Unticking security unticks the expiry and disables the date picker; neither tick touches the
    // HTML options.
    if (!ticked) s.expiryTicked = s.expireDateEnabled = false;
  });
}

TEST_P(VideoOptionInterlocksTest, TheExpiryBoxEnablesTheDatePickerAndNothingElse) {
  ExpectClicks(GetParam(), &State::expiryTicked, VideoOptionInterlocks::applyExpiry,
               [](State& s, bool ticked) { s.expireDateEnabled = ticked; });
}

TEST_P(VideoOptionInterlocksTest, ANewBatchRowStartsUnsecuredWithoutTheHtmlOptions) {
  State state = Shown(GetParam());
  VideoOptionInterlocks::reset(state);
  // Reset keeps the HTML tick and the options it enables, but unticks show video, toolbar, secure
  // and expiry.
  EXPECT_EQ(state, Shown({GetParam().html, false, false, false, false}));
}

TEST_P(VideoOptionInterlocksTest, ALoadedFileShowsItsTicksWithEachOptionEnabledAsItsBoxSays) {
  const Ticks& t = GetParam();
  // Each file flag maps to one tick; loaded must derive every enabled flag from those ticks
  // exactly as Shown does.
  VideoSettings settings;
  settings.generateHtml = t.html;
  settings.showVideo = t.showVideo;
  settings.graphicToolbar = t.toolbar;
  settings.secureVideo = t.secure;
  settings.expireEnabled = t.expiry;
  // A file's HTML options stay as it has them, also without the page they belong to.
  EXPECT_EQ(VideoOptionInterlocks::loaded(settings), Shown(t));
}

INSTANTIATE_TEST_SUITE_P(EveryTick, VideoOptionInterlocksTest, ::testing::ValuesIn(EveryAllowedTicks()));

TEST(VideoOptionInterlocksStepsTest, ClicksOneAfterTheOtherEnableTheExpiryStepByStep) {
  State state;
  // A default State has HTML ticked with its two options enabled but unticked, and nothing
  // secured.
  EXPECT_EQ(state, Shown({true, false, false, false, false})) << "as the window starts";
  // Sets one box and then runs the given rule, as a click on the page would.
  const auto click = [&state](bool State::*box, bool ticked, void (*rule)(State&)) {
    state.*box = ticked;
    rule(state);
  };
  click(&State::secureVideo, true, VideoOptionInterlocks::applySecureVideo);
  EXPECT_TRUE(state.expiryEnabled);
  EXPECT_FALSE(state.expireDateEnabled) << "only the expiry box comes on";
  click(&State::expiryTicked, true, VideoOptionInterlocks::applyExpiry);
  EXPECT_TRUE(state.expireDateEnabled);
  // Unticking security takes the expiry and the date picker back to the starting State.
  click(&State::secureVideo, false, VideoOptionInterlocks::applySecureVideo);
  EXPECT_EQ(state, Shown({true, false, false, false, false}));
  click(&State::secureVideo, true, VideoOptionInterlocks::applySecureVideo);
  EXPECT_FALSE(state.expiryTicked) << "ticking again leaves the expiry off";
  EXPECT_FALSE(state.expireDateEnabled);

  // No rule runs for show video itself; the tick only sets up the HTML check that follows.
  click(&State::showVideoTicked, true, [](State&) {});
  click(&State::generateHtml, false, VideoOptionInterlocks::applyGenerateHtml);
  click(&State::generateHtml, true, VideoOptionInterlocks::applyGenerateHtml);
  // Unticking HTML cleared show video, and ticking HTML again re-enables the box without restoring
  // its tick.
  EXPECT_FALSE(state.showVideoTicked) << "ticking again leaves them unticked";
  EXPECT_TRUE(state.showVideoEnabled);
}

}  // namespace
