/*
 * Checks ProbeDecision::decide over probe outcomes built from a fully playable file with one fact
 * knocked out. Files that are invalid, lack audio or its rendering, or are not renderable are
 * refused with the codec message, and no question is asked. A missing or unrendered picture leads
 * to a question only when audio only is usable. Yes ticks audio only and makes the file encodable,
 * while No refuses it. A sound-only file is encodable with audio only ticked when that is usable,
 * and refused otherwise.
 */
#include "app/core/ProbeDecision.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>

namespace {

class ProbeDecisionTest : public ::testing::Test {};

// Every fact is true, so each case below differs from a playable file in just the fact it changes.
ProbeDecision::Facts Playable(int width = 320, int height = 240) {
  ProbeDecision::Facts facts;
  facts.valid = facts.hasAudio = facts.audioRendered = facts.renderable = true;
  facts.hasVideo = facts.videoRendered = true;
  facts.width = width;
  facts.height = height;
  return facts;
}

}  // namespace

TEST_F(ProbeDecisionTest, EachProbeOutcomeEnablesAsksOrRefusesAsItMust) {
  struct Case {
    const char* what;
    ProbeDecision::Facts facts;
    bool audioOnlyUsable;
    int answer;  // -1: no question may be asked; 0 No; 1 Yes
    bool encodable, audioOnlyTicked, codecMessage;
  };
  ProbeDecision::Facts invalid = Playable();
  invalid.valid = false;
  ProbeDecision::Facts noAudio = Playable();
  noAudio.hasAudio = false;
  ProbeDecision::Facts audioNotRendered = Playable();
  audioNotRendered.audioRendered = false;
  ProbeDecision::Facts notRenderable = Playable();
  notRenderable.renderable = false;
  // Zero width and height plus no video stand for a file that holds only sound.
  ProbeDecision::Facts soundOnly = Playable(0, 0);
  soundOnly.hasVideo = soundOnly.videoRendered = false;
  ProbeDecision::Facts videoNotRendered = Playable();
  videoNotRendered.videoRendered = false;
  const Case cases[] = {
      {"a playable file", Playable(), true, -1, true, false, false},
      {"a playable file, audio only impossible", Playable(), false, -1, true, false, false},
      {"not valid", invalid, true, -1, false, false, true},
      {"no audio stream", noAudio, true, -1, false, false, true},
      {"audio not rendered", audioNotRendered, true, -1, false, false, true},
      {"not renderable", notRenderable, true, -1, false, false, true},
      {"sound only, audio only possible", soundOnly, true, -1, true, true, false},
      {"sound only, audio only impossible", soundOnly, false, -1, false, false, true},
      {"video not rendered, Yes", videoNotRendered, true, 1, true, true, false},
      {"video not rendered, No", videoNotRendered, true, 0, false, false, true},
      {"width 0, Yes", Playable(0, 240), true, 1, true, true, false},
      {"height 0, No", Playable(320, 0), true, 0, false, false, true},
      // The question would tick a box that cannot be used: not asked, not encodable.
      {"video not rendered, audio only impossible", videoNotRendered, false, -1, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int asked = 0;
    // The callback stands in for the question box: it counts each question and returns Yes only
    // for an answer of 1.
    const ProbeDecision::Outcome outcome = ProbeDecision::decide(c.facts, c.audioOnlyUsable, [&] {
      ++asked;
      return c.answer == 1;
    });
    // A case with an answer of 0 or 1 must be asked exactly once; -1 forbids any question.
    EXPECT_EQ(asked, c.answer == -1 ? 0 : 1);
    EXPECT_EQ(outcome.encodable, c.encodable);
    EXPECT_EQ(outcome.audioOnlyTicked, c.audioOnlyTicked);
    EXPECT_EQ(outcome.showCodecMessage, c.codecMessage);
  }
}

TEST_F(ProbeDecisionTest, CodecMessageIsTheThreePieceText) {
  // The message is three paragraphs separated by blank lines and ends with a newline.
  EXPECT_EQ(ProbeDecision::codecMessage(),
            "Unable to find any audio/video codec.\n\n"
            "Perhaps an appropriate audio/video codec is not present on your computer.\n\n"
            "Try to download it by visiting the appropriate website.\n");
}
