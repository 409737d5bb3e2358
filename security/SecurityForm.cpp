/*
 * Answers what the form asks of its host rows: the mode's label, the rows that name a host, and
 * the first row whose date or host cannot be written, by index into the rows as given.
 */
#include "security/SecurityForm.h"

#include "security/documentBaseList.h"

const char* documentBaseModeText(DocumentBaseMode mode) {
  // Any mode other than kAnotherFile is labelled "Same Security File".
  return mode == DocumentBaseMode::kAnotherFile ? "Another File" : "Same Security File";
}

std::vector<SecurityHostRow> collectHosts(const std::vector<SecurityHostRow>& rows) {
  std::vector<SecurityHostRow> hosts;
  for (const SecurityHostRow& row : rows) {
    if (!row.host.empty()) hosts.push_back(row);
  }
  return hosts;
}

std::optional<DateProblem> firstBadDate(const std::vector<SecurityHostRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Unlike composition, a date is checked even in a row with no host.
    if (rows[i].expire.empty()) continue;
    const DateCheck check = parseGridDate(rows[i].expire, nullptr);
    if (check != DateCheck::kOk) return DateProblem{i, check};
  }
  return std::nullopt;
}

std::optional<HostRowProblem> firstBadHost(const std::vector<SecurityHostRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SecurityHostRow& row = rows[i];
    if (row.host.empty()) continue;
    SecurityDate date;
    // An unparsable date is checked here as undated with the zero date; firstBadDate reports it
    // instead.
    const bool dated = !row.expire.empty() && parseGridDate(row.expire, &date) == DateCheck::kOk;
    const wxScopedCharBuffer host = row.host.utf8_str();
    switch (
        makeHostLine(std::string_view(host.data(), host.length()), date.day, date.month, date.year, dated, nullptr)) {
      // Only the check result is used; kEmpty is not reported as a problem.
      case HostLineCheck::kOk:
      case HostLineCheck::kEmpty: break;
      case HostLineCheck::kControlChar: return HostRowProblem{i, HostProblem::kControlChar};
      case HostLineCheck::kTooLong: return HostRowProblem{i, HostProblem::kTooLong};
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> firstHostWithControlChar(const std::vector<SecurityHostRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (const wxUniChar c : rows[i].host) {
      // Matches the C0 controls and DEL; an empty host has no characters and never matches.
      if (c < 0x20 || c == 0x7F) return i;
    }
  }
  return std::nullopt;
}
