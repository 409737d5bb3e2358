/*
 * Applies one rule to every command: an encoding disables all of them, a running batch disables
 * the ones it holds, and otherwise the two Encode menus follow the shown page.
 */
#include "app/core/RunCommands.h"

bool RunCommands::isEnabled(Command command, const Moment& now) {
  if (now.encoding) return false;
  if (now.batchRunning && isHeldByBatch(command)) return false;
  if (command == kEncodeBatchMenu) return now.batchPageShown;
  if (command == kEncodeMenu) return !now.batchPageShown;
  return true;
}

bool RunCommands::isHeldByBatch(Command command) {
  switch (command) {
    case kFileMenu:
    case kExitItem:
    case kUpdateItem:
    case kEncodeItem:
    case kUpdateTool: return true;
    default: return false;
  }
}
