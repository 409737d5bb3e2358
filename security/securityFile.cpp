/*
 * Collects the code-base host lines and an optional expiry date; compose then lays out every
 * section, hashes the content lines and inserts the header with the match key above them.
 */
#include "security/securityFile.h"

#include "security/SecurityDate.h"
#include "security/SecurityFileTexts.h"
#include "security/documentBaseList.h"
#include "security/md5Context.h"

namespace T = SecurityFileTexts;

bool securityFile::addCodebaseHost(std::string_view host) {
  std::string line;
  if (makeHostLine(host, 0, 0, 0, false, &line) != HostLineCheck::kOk) return false;
  m_codebaseHosts.addLine(line);
  return true;
}

bool securityFile::addCodebaseHostWithExpiry(std::string_view host, int day, int month, int year) {
  std::string line;
  if (makeHostLine(host, day, month, year, true, &line) != HostLineCheck::kOk) return false;
  m_codebaseHosts.addLine(line);
  return true;
}

void securityFile::setExpireDate(int day, int month, int year) {
  std::string text;
  // Setting a date makes compose add the expiry section; a second call replaces the earlier date.
  formatDayMonthYear(text, day, month, year);
  m_expireDate = std::move(text);
}

void securityFile::compose(md5Context& md5, textLineList& file) {
  textLineList out;
  // Four empty lines that the header below surrounds: they end up as lines 3, 6, 8 and 9.
  for (int i = 0; i < 4; ++i) out.addBlankLine();
  const std::size_t firstContentLine = out.count();

  out.addComment(T::kCodebaseComment);
  out.addLine(T::kCodebaseTag);
  out.addBlankLine();
  out.appendLines(m_codebaseHosts);
  out.addBlankLine();
  out.addComment(T::kClosingComment);

  if (m_documentBase != nullptr) {
    m_documentBase->writeSection(out);
  } else {
    out.addComment(T::kExternalDocumentBaseComment);
    out.addLine(T::kExternalDocumentBaseTag);
    out.addBlankLine();
    out.addComment(T::kClosingComment);
  }

  if (m_expireDate) {
    out.addBlankLine();
    out.addComment(T::kExpireDateComment);
    out.addLine(T::kExpireDateTag);
    out.addBlankLine();
    out.addLine(*m_expireDate);
    out.addBlankLine();
    out.addComment(T::kClosingComment);
  }

  // Hashing starts at the first content line, so the four leading blanks stay out; blank lines are
  // skipped and each line's text goes in without its CR LF, right after the phrase bytes the
  // caller already fed.
  for (std::size_t i = firstContentLine; i < out.count(); ++i) {
    if (out.isBlank(i)) continue;
    const std::string_view text = out.text(i);
    md5.update(text.data(), text.size());
  }
  md5.final();
  m_matchKey = md5.hexDigest();

  // The header goes in only after the digest, so it never takes part in it. The order matters: 1,
  // 2 and 4 count among the blanks and the lines just inserted, and the two warnings come last at
  // 0 and 1, moving everything down two; inserted first, they would have the key tags land between
  // them.
  out.insertLine(1, T::kMatchKeyTag);
  out.insertLine(2, m_matchKey);
  out.insertLine(4, T::kKeyUpdateTag);
  out.insertLine(0, T::kWarningDoNotEdit);
  out.insertLine(1, T::kWarningDateFormat);
  file.appendLines(out);
}
