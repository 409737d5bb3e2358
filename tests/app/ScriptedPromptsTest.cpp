/*
 * Checks ScriptedPrompts through its own failures: a script that is followed answers each box, and
 * each kind of deviation is caught with EXPECT_NONFATAL_FAILURE, which passes only when its block
 * reports a non-fatal failure whose message contains the given text.
 */
#include "tests/app/ScriptedPrompts.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(ScriptedPromptsTest, AnswersTheExpectedBoxesInOrder) {
  ScriptedPrompts prompts;
  // Each chain queues one box with its answer; the three calls below must come in this same order,
  // and the question returns true only because of Answer(true).
  prompts.Expect(UserPrompts::Kind::kQuestion, "Framewell", "Start Batch encoding ?").Answer(true);
  prompts.Expect(UserPrompts::Kind::kPlain, "Message", "No videos selected.");
  prompts.Expect(UserPrompts::Kind::kChooseFile, "", "Choose your source file name ").Choose("/v/clip.avi");
  EXPECT_TRUE(prompts.AskYesNo("Start Batch encoding ?", "Framewell", true, nullptr));
  prompts.ShowPlain("No videos selected.", nullptr);
  UserPrompts::FileChoice choice;
  choice.message = "Choose your source file name ";
  EXPECT_EQ(prompts.ChooseFile(choice, nullptr), "/v/clip.avi");
}

// Each block builds its own ScriptedPrompts, so its destructor runs inside the block and a failure
// reported there is caught as well; in the last block that destructor is the only source of the
// failure.
TEST(ScriptedPromptsTest, AnyDifferenceFromTheScriptFailsTheTest) {
  // A trailing blank is a different text.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedPrompts prompts;
        prompts.Expect(UserPrompts::Kind::kChooseFile, "", "Choose your source file name ");
        UserPrompts::FileChoice choice;
        choice.message = "Choose your source file name";
        prompts.ChooseFile(choice, nullptr);
      },
      "expected file chooser box");
  // Another kind with the same texts.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedPrompts prompts;
        prompts.Expect(UserPrompts::Kind::kError, "Error", "x");
        prompts.ShowInfo("x", "Error", nullptr);
      },
      "but got information box");
  // A box nobody expected gets the safe answer.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedPrompts prompts;
        EXPECT_FALSE(prompts.AskYesNo("Cancel encoding ?", "Framewell Professional Edition v.3", true, nullptr));
      },
      "unexpected question box");
  // An expected box that never came.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedPrompts prompts;
        prompts.Expect(UserPrompts::Kind::kPlain, "Message", "temporary files directory saved");
      },
      "was not shown");
}

TEST(ScriptedPromptsTest, APrefixExpectationMatchesOnlyTextsThatStartWithIt) {
  ScriptedPrompts prompts;
  // The text shown next adds a time after this prefix; both entries of this script are consumed,
  // so its destruction at the end reports nothing.
  prompts.ExpectStartingWith(UserPrompts::Kind::kInfo, "Title", "Finished Encoding    \n\nTotal Time:     ");
  prompts.ShowInfo("Finished Encoding    \n\nTotal Time:     00:00:02", "Title", nullptr);
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedPrompts other;
        other.ExpectStartingWith(UserPrompts::Kind::kInfo, "Title", "Finished Encoding");
        other.ShowInfo("Encoding Canceled", "Title", nullptr);
      },
      "expected information box");

  // With an ending too, both ends must match, and they may not overlap.
  prompts.ExpectStartingWith(UserPrompts::Kind::kInfo, "Title", "Finished").EndingWith("\n\nnote");
  // "Finished" plus the suffix take 14 characters and this text has 23, so both ends fit without
  // overlapping.
  prompts.ShowInfo("Finished 00:00:02\n\nnote", "Title", nullptr);
  // The first text lacks the prefix, the second lacks the suffix, and the third has both only as
  // overlapping ends.
  for (const char* text : {"Finished 00:00:02", "Finished\n\nnote more", "Finished\n\nnote"}) {
    EXPECT_NONFATAL_FAILURE(
        {
          ScriptedPrompts other;
          other.ExpectStartingWith(UserPrompts::Kind::kInfo, "Title", "Finished\n\nno").EndingWith("\n\nnote");
          other.ShowInfo(text, "Title", nullptr);
        },
        "expected information box");
  }
}
