#pragma once

#include "frameWellCommon/desktop/ConfigStore.h"

#include <wx/string.h>

#include <vector>

// The two lists of recently saved files, kept only in the configuration: the slots "1" to
// "9" of the list's group, "1" the newest. A slot is taken when an entry or a group of its
// name exists. Saving the same path twice gives two entries. Every change goes to the
// configuration file at once, the whole list in one write, so a list is never left half
// shifted. Stateless; GUI thread only (the configuration's rule).
class recentList {
 public:
  using List = ConfigStore::RecentList;
  static constexpr int kSlots = ConfigStore::kRecentSlots;

  // Slot "9" is not taken.
  static bool hasFreeSlot(const ConfigStore& config, List list);
  // The first of "1" to "8" that is not taken, else 9.
  static int firstFreeIndex(const ConfigStore& config, List list);
  // How many entries the menu shows: all nine when slot "9" is taken, otherwise those
  // before the first free slot.
  static int count(const ConfigStore& config, List list);
  // The entries the menu shows, newest first.
  static std::vector<wxString> entries(const ConfigStore& config, List list);
  // Makes `path` entry "1": the entries from "1" up to the first free slot move one down
  // (with slot "9" taken, the ninth is dropped), then the path is written as "1". False
  // when the configuration could not be written; it is then as it was.
  static bool add(ConfigStore& config, List list, const wxString& path);
};
