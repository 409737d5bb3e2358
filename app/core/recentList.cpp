/*
 * Reads and rewrites the recent-file slots through ConfigStore, treating the run of taken slots
 * from 1 upward as the list. Adding hands every shifted slot, plus the new first entry, to the
 * configuration in one SetRecentFiles call.
 */
#include "app/core/recentList.h"

#include <utility>

bool recentList::hasFreeSlot(const ConfigStore& config, List list) { return !config.IsRecentSlotTaken(list, kSlots); }

int recentList::firstFreeIndex(const ConfigStore& config, List list) {
  for (int slot = 1; slot < kSlots; ++slot) {
    if (!config.IsRecentSlotTaken(list, slot)) return slot;
  }
  return kSlots;
}

int recentList::count(const ConfigStore& config, List list) {
  return hasFreeSlot(config, list) ? firstFreeIndex(config, list) - 1 : kSlots;
}

std::vector<wxString> recentList::entries(const ConfigStore& config, List list) {
  std::vector<wxString> paths;
  const int shown = count(config, list);
  for (int slot = 1; slot <= shown; ++slot) paths.push_back(config.RecentFile(list, slot));
  return paths;
}

bool recentList::add(ConfigStore& config, List list, const wxString& path) {
  const int last = hasFreeSlot(config, list) ? firstFreeIndex(config, list) : kSlots;
  std::vector<std::pair<int, wxString>> slots;
  // With slots 1 and 2 taken, last is 3: slot 3 gets the old 2, slot 2 gets the old 1, then slot 1
  // gets the path.
  for (int slot = last; slot >= 2; --slot) slots.emplace_back(slot, config.RecentFile(list, slot - 1));
  slots.emplace_back(1, path);
  return config.SetRecentFiles(list, slots);
}
