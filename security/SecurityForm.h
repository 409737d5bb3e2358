#pragma once

#include "security/SecurityDate.h"

#include <wx/string.h>

#include <optional>
#include <vector>

// What the security file manager holds, apart from its windows: the code-base hosts (who
// may deliver the secured media), the document-base hosts (whose pages may link to it),
// the optional expiry date of the whole security file, and where the document-base list
// goes. The security and auth files and the project file are made from it. Plain values;
// any thread.

// One grid row: the host and its "Expire Date" cell, both as typed (the date may be
// empty: no expiry).
struct SecurityHostRow {
  wxString host;
  wxString expire;

  bool operator==(const SecurityHostRow& other) const { return host == other.host && expire == other.expire; }
};

// Where the document-base list goes: into the security file, or into an auth file of its
// own. The values are the positions of the choices in the window's list; the choices'
// English texts are what the project file stores.
enum class DocumentBaseMode { kSameSecurityFile = 0, kAnotherFile = 1 };
const char* documentBaseModeText(DocumentBaseMode mode);

struct SecurityForm {
  std::vector<SecurityHostRow> codebase;
  std::vector<SecurityHostRow> documentBase;
  std::optional<SecurityDate> expiry;
  DocumentBaseMode mode = DocumentBaseMode::kSameSecurityFile;
};

// The rows that hold a host, in order: a row whose host cell is empty is left out (its
// date too); a host of blanks only is kept unchanged.
std::vector<SecurityHostRow> collectHosts(const std::vector<SecurityHostRow>& rows);

// The first row whose non-empty date cell does not pass parseGridDate, and why; nothing
// when every date reads. Rows without a host are checked as well.
struct DateProblem {
  std::size_t row;
  DateCheck check;
};
std::optional<DateProblem> firstBadDate(const std::vector<SecurityHostRow>& rows);

// Why a host (with a readable date) cannot become a line of a security or auth file; see
// makeHostLine in documentBaseList.h.
enum class HostProblem { kControlChar, kTooLong };
struct HostRowProblem {
  std::size_t row;
  HostProblem problem;
};
std::optional<HostRowProblem> firstBadHost(const std::vector<SecurityHostRow>& rows);
// Only the control-character test: for the project file, which has no length limit.
std::optional<std::size_t> firstHostWithControlChar(const std::vector<SecurityHostRow>& rows);
