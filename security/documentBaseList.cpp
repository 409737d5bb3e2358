/*
 * Builds the host lines of a security or auth file and the document-base section: makeHostLine
 * checks and formats one host, the two add methods append only the lines it accepts, and
 * writeSection puts the collected lines between the section's comment, tag and closing comment.
 */
#include "security/documentBaseList.h"

#include "security/SecurityDate.h"
#include "security/SecurityFileTexts.h"

HostLineCheck makeHostLine(std::string_view host, int day, int month, int year, bool withExpiry, std::string* line) {
  if (host.empty()) return HostLineCheck::kEmpty;
  for (const char c : host) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return HostLineCheck::kControlChar;
  }
  std::string made(host);
  if (withExpiry) {
    made += ",expire:";
    formatDayMonthYear(made, day, month, year);
  }
  // The limit is on the whole line, date included: a 250-byte host with ",expire:5-3-2010" is 266
  // bytes and is refused, though the host alone would fit.
  if (made.size() > kMaxHostLineBytes) return HostLineCheck::kTooLong;
  if (line != nullptr) *line = std::move(made);
  return HostLineCheck::kOk;
}

bool documentBaseList::addHost(std::string_view host) {
  std::string line;
  if (makeHostLine(host, 0, 0, 0, false, &line) != HostLineCheck::kOk) return false;
  m_hosts.addLine(line);
  return true;
}

bool documentBaseList::addHostWithExpiry(std::string_view host, int day, int month, int year) {
  std::string line;
  if (makeHostLine(host, day, month, year, true, &line) != HostLineCheck::kOk) return false;
  m_hosts.addLine(line);
  return true;
}

void documentBaseList::writeSection(textLineList& out) const {
  out.addBlankLine();
  out.addComment(SecurityFileTexts::kDocumentBaseComment);
  out.addLine(SecurityFileTexts::kDocumentBaseTag);
  out.addBlankLine();
  out.appendLines(m_hosts);
  out.addBlankLine();
  out.addComment(SecurityFileTexts::kClosingComment);
}
