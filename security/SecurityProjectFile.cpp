#include "security/SecurityProjectFile.h"

#include "xml/XmlHelpers.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

#include <wx/arrstr.h>
#include <wx/intl.h>

namespace {

const char kRoot[] = "security";
const char kLicenseDate[] = "license_expire_date";
const char kCodebaseSection[] = "SECTION_CODEBASE";
const char kCodebase[] = "codebase";
const char kDocumentBaseSection[] = "SECTION_DOCUMENTBASE";
const char kDocumentBase[] = "documentbase";
const char kExpire[] = "expire";
const char kMode[] = "mode";
const int kElementNode = 1;  // the XML layer's node type of an element

void addHosts(const XmlTreeNode& root, const char* section, const char* tag, const std::vector<SecurityHostRow>& rows,
              const char* modeText) {
  const XmlTreeNode element = root.AddElementChild(section);
  if (modeText != nullptr) element.AddProperty(kMode, modeText);
  wxArrayString hosts;
  wxArrayString dates;
  for (const SecurityHostRow& row : collectHosts(rows)) {
    hosts.push_back(row.host);
    dates.push_back(row.expire);
  }
  XmlHelpers::addElementList(hosts, tag, dates, kExpire, element);
}

XmlTreeNode firstElement(const XmlTreeNode& root, const char* name) {
  return root.FindChild(name, wxString(), 0, true, true);
}

// The value of the attribute `name`, compared ignoring case; nothing when there is none.
std::optional<wxString> attribute(const XmlTreeNode& element, const char* name) {
  for (XmlTreeProperty p = element.GetProperties(); p.IsNonEmpty(); p = p.GetNext()) {
    if (p.GetName().CmpNoCase(name) == 0) return p.GetValue();
  }
  return std::nullopt;
}

// One pass over the siblings of the first host: the first host found below the root in
// document order is the first of its name among its parent's children, so the walk sees
// every host of its section, each once, and reading grows linearly with the hosts.
std::vector<SecurityHostRow> readHosts(const XmlTreeNode& root, const char* tag) {
  std::vector<SecurityHostRow> rows;
  const XmlTreeNode first = firstElement(root, tag);
  if (!first.IsNonEmpty()) return rows;
  // What firstElement looks for: an element of the name, ignoring case, without a
  // namespace. Text, comments and elements of other names between hosts are passed over.
  XmlTreeNode host;
  host.CreateUnlinked(kElementNode, XmlTreeDocument(), tag, wxString(), XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  for (XmlTreeNode node = first; node.IsNonEmpty(); node = node.GetNext()) {
    if (!node.IsEqualWithNamespace(host)) continue;
    rows.push_back(SecurityHostRow{XmlHelpers::getElementText(node), attribute(node, kExpire).value_or(wxString())});
  }
  return rows;
}

std::optional<DocumentBaseMode> modeFromText(const wxString& text) {
  for (const DocumentBaseMode mode : {DocumentBaseMode::kSameSecurityFile, DocumentBaseMode::kAnotherFile}) {
    const char* english = documentBaseModeText(mode);
    if (text.CmpNoCase(english) == 0 || text.CmpNoCase(wxGetTranslation(english)) == 0) return mode;
  }
  return std::nullopt;
}

}  // namespace

XmlTreeDocument SecurityProjectFile::toXml(const SecurityForm& form) {
  XmlTreeDocument document;
  document.Create("1.0");
  XmlTreeNode root;
  root.CreateRootElement(document, kRoot, XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  if (form.expiry) XmlHelpers::addTextElement(root, kLicenseDate, pickerDateText(*form.expiry));
  addHosts(root, kCodebaseSection, kCodebase, form.codebase, nullptr);
  addHosts(root, kDocumentBaseSection, kDocumentBase, form.documentBase, documentBaseModeText(form.mode));
  return document;
}

bool SecurityProjectFile::save(const wxString& path, const SecurityForm& form) {
  const XmlTreeDocument document = toXml(form);
  if (!document.IsOk()) return false;
  return document.SaveFile(path, "UTF-8", XmlTreeDocument::kNativeLineEnds | XmlTreeDocument::kIndent, 4);
}

SecurityProjectFile::Loaded SecurityProjectFile::fromXml(const XmlTreeDocument& document) {
  Loaded loaded;
  if (!document.IsOk()) return loaded;
  const XmlTreeNode root = document.GetRoot();
  if (root.GetName().CmpNoCase(kRoot) != 0) {
    loaded.result = Result::kNotSecurityFile;
    return loaded;
  }
  loaded.result = Result::kLoaded;

  const XmlTreeNode section = firstElement(root, kDocumentBaseSection);
  loaded.documentBaseSectionFound = section.IsNonEmpty();
  if (const std::optional<wxString> mode = attribute(section, kMode)) loaded.mode = modeFromText(*mode);

  const XmlTreeNode license = firstElement(root, kLicenseDate);
  if (license.IsNonEmpty()) {
    SecurityDate date;
    if (parseGridDate(XmlHelpers::getElementText(license), &date) == DateCheck::kOk) {
      loaded.expiry = date;
    } else {
      loaded.invalidExpiry = true;
    }
  }

  loaded.codebase = readHosts(root, kCodebase);
  loaded.documentBase = readHosts(root, kDocumentBase);
  return loaded;
}

SecurityProjectFile::Loaded SecurityProjectFile::load(const wxString& path) {
  XmlTreeDocument document;
  Loaded failed;
  // What a repair keeps can be a host cut in half or a list cut short: never used.
  if (!document.LoadIntactFile(path, &failed.parserMessages)) return failed;
  return fromXml(document);
}
