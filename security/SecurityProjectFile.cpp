#include "security/SecurityProjectFile.h"

#include "xml/XmlHelpers.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

#include <wx/arrstr.h>
#include <wx/intl.h>

#include <optional>
#include <utility>
#include <vector>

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

// The value of the attribute `name`, compared ignoring case; nothing when there is none.
std::optional<wxString> attribute(const XmlTreeNode& element, const char* name) {
  for (XmlTreeProperty p = element.GetProperties(); p.IsNonEmpty(); p = p.GetNext()) {
    if (p.GetName().CmpNoCase(name) == 0) return p.GetValue();
  }
  return std::nullopt;
}

std::optional<DocumentBaseMode> modeFromText(const wxString& text) {
  for (const DocumentBaseMode mode : {DocumentBaseMode::kSameSecurityFile, DocumentBaseMode::kAnotherFile}) {
    const char* english = documentBaseModeText(mode);
    if (text.CmpNoCase(english) == 0 || text.CmpNoCase(wxGetTranslation(english)) == 0) return mode;
  }
  return std::nullopt;
}

// What an element of a project is, by its name (ignoring case, without a namespace).
enum class ProjectElement { kOther, kLicenseDate, kDocumentBaseSection, kCodebase, kDocumentBase };

// Names elements by comparing them with one template element per name, as the layer's
// own search compares: an element of that name, ignoring case, without a namespace.
class ProjectElementNames {
 public:
  ProjectElementNames() {
    for (const auto& [kind, name] : kNames) {
      XmlTreeNode pattern;
      pattern.CreateUnlinked(kElementNode, XmlTreeDocument(), name, wxString(), XmlTreeEmptyNamespace,
                             XmlTreeEmptyProperty);
      m_patterns.push_back({kind, pattern});
    }
  }

  ProjectElement of(const XmlTreeNode& node) const {
    for (const auto& [kind, pattern] : m_patterns) {
      if (node.IsEqualWithNamespace(pattern)) return kind;
    }
    return ProjectElement::kOther;
  }

 private:
  static constexpr std::pair<ProjectElement, const char*> kNames[] = {
      {ProjectElement::kCodebase, kCodebase},
      {ProjectElement::kDocumentBase, kDocumentBase},
      {ProjectElement::kLicenseDate, kLicenseDate},
      {ProjectElement::kDocumentBaseSection, kDocumentBaseSection},
  };
  std::vector<std::pair<ProjectElement, XmlTreeNode>> m_patterns;
};

// Calls visit(element, kind) for every element below the root, in document order, in one
// walk. A host's or a date's content is its text, so nothing below them is looked at.
template <class Visit>
void forEachProjectElement(const XmlTreeNode& root, Visit visit) {
  const ProjectElementNames names;
  XmlTreeNode node = root.GetChildren();
  while (node.IsNonEmpty()) {
    const ProjectElement kind = names.of(node);
    if (kind != ProjectElement::kOther) visit(node, kind);
    const bool leaf = kind == ProjectElement::kCodebase || kind == ProjectElement::kDocumentBase ||
                      kind == ProjectElement::kLicenseDate;
    if (!leaf) {
      XmlTreeNode child = node.GetChildren();
      if (child.IsNonEmpty()) {
        node = child;
        continue;
      }
    }
    // Up until a node has a next sibling; the root's own siblings are not the project's.
    while (!node.HasSamePointer(root)) {
      XmlTreeNode next = node.GetNext();
      if (next.IsNonEmpty()) {
        node = next;
        break;
      }
      node = node.GetParent();
    }
    if (node.HasSamePointer(root)) break;
  }
}

// Gathers a project from its elements. Every host is kept, in document order, whichever
// section holds it: a hand-edited file may repeat a section, and a host left out here
// would be gone for good at the next save. The whole-file date and the document-base mode
// are one value each; repeated, they must agree, or the file is refused whole with both
// values named, because keeping either would silently drop the other.
class ProjectReader {
 public:
  void read(const XmlTreeNode& element, ProjectElement kind) {
    if (m_refusal) return;
    switch (kind) {
      case ProjectElement::kCodebase: m_loaded.codebase.push_back(hostRow(element)); break;
      case ProjectElement::kDocumentBase: m_loaded.documentBase.push_back(hostRow(element)); break;
      case ProjectElement::kLicenseDate: readLicenseDate(XmlHelpers::getElementText(element)); break;
      case ProjectElement::kDocumentBaseSection: readDocumentBaseSection(element); break;
      case ProjectElement::kOther: break;
    }
  }

  SecurityProjectFile::Loaded finish() {
    if (m_refusal) {
      SecurityProjectFile::Loaded refused;
      refused.result = SecurityProjectFile::Result::kContradictory;
      refused.refusal = *m_refusal;
      return refused;
    }
    if (m_licenseText) {
      SecurityDate date;
      if (parseGridDate(*m_licenseText, &date) == DateCheck::kOk) {
        m_loaded.expiry = date;
      } else {
        m_loaded.invalidExpiry = true;
      }
    }
    m_loaded.result = SecurityProjectFile::Result::kLoaded;
    return std::move(m_loaded);
  }

 private:
  static SecurityHostRow hostRow(const XmlTreeNode& element) {
    return SecurityHostRow{XmlHelpers::getElementText(element), attribute(element, kExpire).value_or(wxString())};
  }

  static bool sameDate(const wxString& a, const wxString& b) {
    if (a == b) return true;
    SecurityDate first;
    SecurityDate second;
    return parseGridDate(a, &first) == DateCheck::kOk && parseGridDate(b, &second) == DateCheck::kOk && first == second;
  }

  void readLicenseDate(const wxString& text) {
    if (!m_licenseText) {
      m_licenseText = text;
    } else if (!sameDate(*m_licenseText, text)) {
      refuse(kLicenseDate, *m_licenseText, text);
    }
  }

  // A mode that names neither choice keeps the window's choice, so it contradicts nothing.
  void readDocumentBaseSection(const XmlTreeNode& section) {
    m_loaded.documentBaseSectionFound = true;
    const std::optional<wxString> text = attribute(section, kMode);
    const std::optional<DocumentBaseMode> mode = text ? modeFromText(*text) : std::nullopt;
    if (!mode) return;
    if (!m_loaded.mode) {
      m_loaded.mode = mode;
      m_modeText = *text;
    } else if (*m_loaded.mode != *mode) {
      refuse("the document base mode", m_modeText, *text);
    }
  }

  void refuse(const wxString& what, const wxString& first, const wxString& second) {
    m_refusal = "The file gives " + what + " twice, as \"" + first + "\" and as \"" + second +
                "\": keep one and load it again.";
  }

  SecurityProjectFile::Loaded m_loaded;
  std::optional<wxString> m_licenseText;
  wxString m_modeText;
  std::optional<wxString> m_refusal;
};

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
  ProjectReader reader;
  forEachProjectElement(root, [&](const XmlTreeNode& element, ProjectElement kind) { reader.read(element, kind); });
  return reader.finish();
}

SecurityProjectFile::Loaded SecurityProjectFile::load(const wxString& path) {
  XmlTreeDocument document;
  Loaded failed;
  // What a repair keeps can be a host cut in half or a list cut short: never used.
  if (!document.LoadIntactFile(path, &failed.parserMessages)) return failed;
  return fromXml(document);
}
