/*
 * Builds the security and auth file lines from form rows through securityFile and
 * documentBaseList; one row walker feeds both host lists, and the match key comes from an MD5
 * context seeded with the phrase.
 */
#include "security/SecurityFiles.h"

#include "security/SecretBytes.h"
#include "security/documentBaseList.h"
#include "security/md5Context.h"
#include "security/securityFile.h"

#include <string_view>

namespace {

// Adds every row through `add(host bytes, date or null)`; false at the first refusal.
template <class Add>
bool addRows(const std::vector<SecurityHostRow>& rows, const Add& add) {
  for (const SecurityHostRow& row : rows) {
    // A row without a host is skipped before its date is read, so a date in such a row never fails
    // composition.
    if (row.host.empty()) continue;
    const wxScopedCharBuffer host = row.host.utf8_str();
    const std::string_view bytes(host.data(), host.length());
    if (row.expire.empty()) {
      if (!add(bytes, nullptr)) return false;
      continue;
    }
    SecurityDate date;
    // A date that does not parse fails the whole file rather than being dropped.
    if (parseGridDate(row.expire, &date) != DateCheck::kOk) return false;
    if (!add(bytes, &date)) return false;
  }
  return true;
}

bool fillDocumentBase(const std::vector<SecurityHostRow>& rows, documentBaseList& list) {
  return addRows(rows, [&](std::string_view host, const SecurityDate* date) {
    return date ? list.addHostWithExpiry(host, date->day, date->month, date->year) : list.addHost(host);
  });
}

}  // namespace

std::optional<textLineList> composeSecurityFile(const SecretBytes& phrase, const SecurityForm& form) {
  // Without the phrase the key would be MD5 of the public lines alone, which anyone
  // could forge.
  if (phrase.empty()) return std::nullopt;
  securityFile file;
  if (form.expiry) file.setExpireDate(form.expiry->day, form.expiry->month, form.expiry->year);
  const bool added = addRows(form.codebase, [&](std::string_view host, const SecurityDate* date) {
    return date ? file.addCodebaseHostWithExpiry(host, date->day, date->month, date->year) : file.addCodebaseHost(host);
  });
  if (!added) return std::nullopt;
  // The document-base list is built and checked even when the mode keeps it in another file, so a
  // bad document-base row fails the security file in either mode.
  documentBaseList documentBase;
  if (!fillDocumentBase(form.documentBase, documentBase)) return std::nullopt;
  // The file keeps a pointer to this local list, which stays alive until compose has run below.
  if (form.mode == DocumentBaseMode::kSameSecurityFile) file.setDocumentBaseList(&documentBase);

  md5Context md5;
  // The phrase bytes go into the MD5 context before compose is given the context.
  md5.update(phrase.data(), phrase.size());
  textLineList lines;
  file.compose(md5, lines);
  return lines;
}

std::optional<textLineList> composeAuthFile(const std::vector<SecurityHostRow>& documentBase) {
  documentBaseList list;
  if (!fillDocumentBase(documentBase, list)) return std::nullopt;
  textLineList lines;
  list.writeSection(lines);
  return lines;
}
