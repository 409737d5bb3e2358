#pragma once

#include "security/SecurityForm.h"
#include "xml/XmlLoadLimits.h"
#include "xml/XmlSaveResult.h"

#include <wx/string.h>

#include <cstddef>
#include <optional>
#include <vector>

class XmlTreeDocument;

// The security project file: everything the security file manager holds, saved as XML so
// it can be loaded back later.
//
//   <security>
//       <license_expire_date>05/03/2010</license_expire_date>   only with a whole-file expiry
//       <SECTION_CODEBASE>
//           <codebase expire="05/03/2010">cdn.example.com</codebase>   expire when not empty
//       </SECTION_CODEBASE>
//       <SECTION_DOCUMENTBASE mode="Another File">    "Same Security File" | "Another File"
//           <documentbase>blog.example.org</documentbase>
//       </SECTION_DOCUMENTBASE>
//   </security>
//
// Written through the XML layer: version "1.0", UTF-8, platform line ends, indent 4, into a
// temporary file that replaces the target only when complete. Hosts and dates are stored
// as typed; `mode` always in English, whatever language the window shows.
//
// Reading checks the whole file before anything is used: an unreadable file, one the parser
// had to repair (cut short, mismatched tags, an entity loop, a NUL byte: what a repair
// keeps can be a host cut in half), one the XML layer refuses (more than any file the
// program writes, or something it would take from outside the file: XmlLoadLimits.h,
// XmlTreeDocument::LoadStream), one whose root is not `security`, or one holding a host
// that saving a project refuses (firstHostWithControlChar: a line break in a host, as a
// damaged CDATA section leaves) gives only the failure, so the caller changes nothing.
// Element and attribute names are compared ignoring case. Each host list is every element
// of its name wherever it stands below the root (in every section, should a hand-edited
// file repeat one; not inside a host or the date, whose content is their text), in
// document order, so whitespace, comments or other elements between hosts do not matter
// and no host is lost; the hosts are counted in one walk and read in another, so a million
// of them are never copied as their lists grow. The license date and the document-base
// mode are one value each: repeated, they must agree, or the file is refused whole with
// both values named. The license date counts only when it reads as a grid date; otherwise
// it is reported as invalid and left out.
//
// Its maximum, which saving and loading keep alike: kMaxHosts hosts in the two lists
// together, each text at most XmlLoadLimits::kMaxTextBytes bytes of characters XML 1.0
// allows, the file at most XmlLoadLimits::kMaxFileBytes bytes (a million hosts of about
// thirty characters with their dates). Saving more hosts is refused before anything is
// built or written, and so is a file holding more. GUI thread (the XML layer's).
class SecurityProjectFile {
 public:
  static constexpr std::size_t kMaxHosts = 1000000;
  // The root, the date and the two sections; the mode and one date per host.
  static_assert(4 + kMaxHosts <= XmlLoadLimits::kMaxNodes && 1 + kMaxHosts <= XmlLoadLimits::kMaxAttributes,
                "a project of the most hosts loads");

  // kRefused: the file is whole but says what a project cannot hold: two license dates or
  // two document-base modes that differ, a host that saving refuses, or more than
  // kMaxHosts hosts.
  enum class Result { kLoaded, kUnreadable, kNotSecurityFile, kRefused };

  struct Loaded {
    Result result = Result::kUnreadable;
    // The parser's messages for kUnreadable ("" when the file could not be opened at all),
    // also when the parser could repair what it found.
    wxString parserMessages;
    // For kRefused: what is wrong and where (what the file gives twice and both values, or
    // which host and why), for the user.
    wxString refusal;
    std::vector<SecurityHostRow> codebase;
    std::vector<SecurityHostRow> documentBase;
    // A SECTION_DOCUMENTBASE element is there.
    bool documentBaseSectionFound = false;
    // Its `mode`, when it names one of the two choices (in English or as translated,
    // ignoring case); nothing keeps the window's current choice.
    std::optional<DocumentBaseMode> mode;
    // The whole-file expiry, when license_expire_date is there and reads.
    std::optional<SecurityDate> expiry;
    // license_expire_date is there but does not read as a date.
    bool invalidExpiry = false;
  };

  static XmlTreeDocument toXml(const SecurityForm& form);
  // Hosts without a host text are not written. False when the file could not be written,
  // with the reason when the project is past its maximum (nothing written then).
  static XmlSaveResult save(const wxString& path, const SecurityForm& form);

  static Loaded fromXml(const XmlTreeDocument& document);
  static Loaded load(const wxString& path);
};
