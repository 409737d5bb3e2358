#include "app/core/RunCommands.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

namespace {

using Command = RunCommands::Command;
using Moment = RunCommands::Moment;

void PrintTo(const Moment& m, std::ostream* out) {
  *out << "encoding " << m.encoding << ", batch running " << m.batchRunning << ", batch page " << m.batchPageShown;
}

struct Case {
  Moment now;
  std::set<Command> disabled;
};

void PrintTo(const Case& c, std::ostream* out) { PrintTo(c.now, out); }

const std::set<Command> kEveryCommand = {
    RunCommands::kFileMenu,    RunCommands::kEncodeBatchMenu,  RunCommands::kEncodeMenu,
    RunCommands::kEncodeItem,  RunCommands::kExitItem,         RunCommands::kUpdateItem,
    RunCommands::kTempDirItem, RunCommands::kSecretPhraseItem, RunCommands::kOpenTool,
    RunCommands::kSaveTool,    RunCommands::kSecretPhraseTool, RunCommands::kEncodeTool,
    RunCommands::kUpdateTool};
// What a batch holds from its start to its end: what closes the window or starts another
// encoding.
const std::set<Command> kHeldByBatch = {RunCommands::kFileMenu, RunCommands::kExitItem, RunCommands::kUpdateItem,
                                        RunCommands::kEncodeItem, RunCommands::kUpdateTool};

std::set<Command> With(std::set<Command> commands, Command more) {
  commands.insert(more);
  return commands;
}

class RunCommandsTest : public ::testing::TestWithParam<Case> {};

TEST_P(RunCommandsTest, EachCommandIsEnabledExactlyWhenNoRunHoldsItAndItsPageIsShown) {
  const Case& c = GetParam();
  ASSERT_EQ(kEveryCommand.size(), static_cast<size_t>(RunCommands::kCommandCount));
  for (Command command : kEveryCommand) {
    EXPECT_EQ(RunCommands::isEnabled(command, c.now), c.disabled.count(command) == 0) << "command " << command;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryMoment, RunCommandsTest,
                         ::testing::Values(
                             // An encoding holds every command, on either page, within a batch or alone.
                             Case{{true, false, false}, kEveryCommand}, Case{{true, false, true}, kEveryCommand},
                             Case{{true, true, false}, kEveryCommand}, Case{{true, true, true}, kEveryCommand},
                             // Idle: only the menu of the page not shown is off.
                             Case{{false, false, false}, {RunCommands::kEncodeBatchMenu}},
                             Case{{false, false, true}, {RunCommands::kEncodeMenu}},
                             // Between the rows of a batch: the idle state less what the batch holds.
                             Case{{false, true, false}, With(kHeldByBatch, RunCommands::kEncodeBatchMenu)},
                             Case{{false, true, true}, With(kHeldByBatch, RunCommands::kEncodeMenu)}));

TEST(RunCommandsHoldTest, ABatchHoldsOnlyWhatClosesTheWindowOrStartsAnotherEncoding) {
  for (Command command : kEveryCommand) {
    EXPECT_EQ(RunCommands::isHeldByBatch(command), kHeldByBatch.count(command) > 0) << "command " << command;
  }
}

}  // namespace
