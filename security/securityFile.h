#pragma once

#include "security/textLineList.h"

#include <optional>
#include <string>
#include <string_view>

class documentBaseList;
class md5Context;

// The SECURITY file the player reads beside the secured media, built in memory: the
// code-base hosts (who may deliver the media), the document-base list attached or noted
// as external (then it lives in an auth file), an optional expiry date of the whole file,
// and the match key.
//
// The match key is MD5 over the secret phrase's bytes followed directly by the text of
// every non-empty line from the code-base comment (line 10) to the end, without line ends
// or separators; the nine lines above take no part. compose hashes the very lines it hands
// out, so the key always belongs to the bytes that are written.
//
// Layout (numbered from 1): two warnings, empty, "$security-match-key", the key, empty,
// "$start-security-key-update", empty, empty, the code-base section, the document-base
// section (attached: 7 lines and more, beginning with an empty line; external: 4 lines,
// beginning with its comment), and with an expiry date the 7-line expiry section.
//
// A plain value, composed once. The attached list is borrowed: it must live until
// compose has run. One thread at a time.
class securityFile {
 public:
  // False, and nothing added, for a host makeHostLine refuses (documentBaseList.h).
  bool addCodebaseHost(std::string_view host);
  bool addCodebaseHostWithExpiry(std::string_view host, int day, int month, int year);
  // Without this call the file says that the list is external.
  void setDocumentBaseList(const documentBaseList* list) { m_documentBase = list; }
  void setExpireDate(int day, int month, int year);

  // Appends the whole file to `file` (normally empty) and finishes `md5`, which the
  // caller has fed with the phrase's bytes; the key is also kept for matchKey().
  void compose(md5Context& md5, textLineList& file);
  const std::string& matchKey() const { return m_matchKey; }

 private:
  std::optional<std::string> m_expireDate;
  const documentBaseList* m_documentBase = nullptr;
  textLineList m_codebaseHosts;
  std::string m_matchKey;
};
