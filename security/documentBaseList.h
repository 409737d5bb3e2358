#pragma once

#include "security/textLineList.h"

#include <cstddef>
#include <string>
#include <string_view>

// The host lines of a security or auth file, and the document-base list.
//
// A host line is the host exactly as typed (UTF-8 bytes; blanks are not trimmed: the
// player compares the text as it stands), or, with an expiry date, the host followed by
// ",expire:" and day-month-year without leading zeros ("cdn.example.com,expire:5-3-2010").
// A host line is never cut and never breaks the line format: an empty host, a host with a
// byte below 0x20 or DEL (a pasted line break or tab would split it into two lines for
// the player, whose key would then no longer match), and a line longer than 255 bytes are
// refused and nothing is added.
enum class HostLineCheck { kOk, kEmpty, kControlChar, kTooLong };
inline constexpr std::size_t kMaxHostLineBytes = 255;

// The line for a host, or why there is none. `line` is set only for kOk. Without a date
// pass day, month and year as 0.
HostLineCheck makeHostLine(std::string_view host, int day, int month, int year, bool withExpiry, std::string* line);

// The document-base hosts: the pages allowed to link to the secured media. Its section
// goes into the security file when the list is attached there, or forms the whole auth
// file. A plain value; one thread at a time.
class documentBaseList {
 public:
  // False, and nothing added, for a host makeHostLine refuses.
  bool addHost(std::string_view host);
  bool addHostWithExpiry(std::string_view host, int day, int month, int year);

  // Appends the section to out: an empty line, "#------------ Document base list -----------",
  // "$document-base-list", an empty line, the host lines, an empty line and the closing line
  // of 43 dashes.
  void writeSection(textLineList& out) const;

  const textLineList& hosts() const { return m_hosts; }

 private:
  textLineList m_hosts;
};
