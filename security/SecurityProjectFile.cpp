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
  wxString value;
  if (!element.GetPropertyValueIgnoringCase(name, &value)) return std::nullopt;
  return value;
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

std::size_t hostCount(const std::vector<SecurityHostRow>& rows) {
  std::size_t count = 0;
  for (const SecurityHostRow& row : rows) count += row.host.empty() ? 0 : 1;
  return count;
}

wxString tooManyHosts(std::size_t hosts, const char* holder) {
  return wxString::Format("A security project holds at most %zu hosts; %s %zu.", SecurityProjectFile::kMaxHosts, holder,
                          hosts);
}

bool isHost(ProjectElement kind) { return kind == ProjectElement::kCodebase || kind == ProjectElement::kDocumentBase; }

// Calls visit(element, kind) for every element below the root, in document order, in one
// walk. A host's or a date's content is its text, so nothing below them is looked at.
template <class Visit>
void forEachProjectElement(const XmlTreeNode& root, const ProjectElementNames& names, Visit visit) {
  root.ForEachElementBelow([&](const XmlTreeNode& element) {
    const ProjectElement kind = names.of(element);
    if (kind != ProjectElement::kOther) visit(element, kind);
    return !isHost(kind) && kind != ProjectElement::kLicenseDate;
  });
}

// Gathers a project from its elements. Every host is kept, in document order, whichever
// section holds it: a hand-edited file may repeat a section, and a host left out here
// would be gone for good at the next save. The whole-file date and the document-base mode
// are one value each; repeated, they must agree, or the file is refused whole with both
// values named, because keeping either would silently drop the other.
class ProjectReader {
 public:
  // Room for the hosts the file holds, so a million of them are not copied as the lists grow.
  void expect(std::size_t codebase, std::size_t documentBase) {
    m_loaded.codebase.reserve(codebase);
    m_loaded.documentBase.reserve(documentBase);
  }

  void read(const XmlTreeNode& element, ProjectElement kind) {
    if (m_refusal) return;
    switch (kind) {
      case ProjectElement::kCodebase: readHost(element, m_loaded.codebase); break;
      case ProjectElement::kDocumentBase: readHost(element, m_loaded.documentBase); break;
      case ProjectElement::kLicenseDate: readLicenseDate(XmlHelpers::getElementText(element)); break;
      case ProjectElement::kDocumentBaseSection: readDocumentBaseSection(element); break;
      case ProjectElement::kOther: break;
    }
  }

  SecurityProjectFile::Loaded finish() {
    if (!m_refusal) refuseHostSavingRefuses();
    if (m_refusal) {
      SecurityProjectFile::Loaded refused;
      refused.result = SecurityProjectFile::Result::kRefused;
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
  // The row is made in its place and the texts swapped in: wxString has no move.
  static void readHost(const XmlTreeNode& element, std::vector<SecurityHostRow>& list) {
    SecurityHostRow& row = list.emplace_back();
    wxString host = XmlHelpers::getElementText(element);
    row.host.swap(host);
    static const wxString expire(kExpire);  // made once: a million hosts would make it a million times
    element.GetPropertyValueIgnoringCase(expire, &row.expire);
  }

  // A host that saving a project refuses (a line break in it, say: what is left of a CDATA
  // section whose end was damaged) is refused on loading too, by the same rule.
  void refuseHostSavingRefuses() {
    const std::pair<const std::vector<SecurityHostRow>*, const char*> lists[] = {
        {&m_loaded.codebase, kCodebase}, {&m_loaded.documentBase, kDocumentBase}};
    for (const auto& [rows, tag] : lists) {
      const std::optional<std::size_t> row = firstHostWithControlChar(*rows);
      if (!row) continue;
      m_refusal = wxString::Format(
                      "The file's %s host %zu has a line break, a tab or another control character, "
                      "which a project cannot hold:\n",
                      tag, *row + 1) +
                  visibleControlChars((*rows)[*row].host) + "\nCorrect it in the file and load it again.";
      return;
    }
  }

  // The text with each control character written as an escape (\n, \t, \x1B), so the
  // message shows where they are.
  static wxString visibleControlChars(const wxString& text) {
    wxString shown;
    for (const wxUniChar c : text) {
      if (c == '\n') {
        shown += "\\n";
      } else if (c == '\r') {
        shown += "\\r";
      } else if (c == '\t') {
        shown += "\\t";
      } else if (c < 0x20 || c == 0x7F) {
        shown += wxString::Format("\\x%02X", static_cast<unsigned>(c.GetValue()));
      } else {
        shown += c;
      }
    }
    return shown;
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

XmlSaveResult SecurityProjectFile::save(const wxString& path, const SecurityForm& form) {
  const std::size_t hosts = hostCount(form.codebase) + hostCount(form.documentBase);
  if (hosts > kMaxHosts) return XmlSaveResult::Refused(tooManyHosts(hosts, "this one has"));
  const XmlTreeDocument document = toXml(form);
  if (!document.IsOk()) return false;
  wxString refusal;
  if (document.SaveFile(path, "UTF-8", XmlTreeDocument::kNativeLineEnds | XmlTreeDocument::kIndent, 4, &refusal)) {
    return true;
  }
  return XmlSaveResult::Refused(refusal);
}

SecurityProjectFile::Loaded SecurityProjectFile::fromXml(const XmlTreeDocument& document) {
  Loaded loaded;
  if (!document.IsOk()) return loaded;
  const XmlTreeNode root = document.GetRoot();
  if (root.GetName().CmpNoCase(kRoot) != 0) {
    loaded.result = Result::kNotSecurityFile;
    return loaded;
  }
  const ProjectElementNames names;
  std::size_t codebase = 0;
  std::size_t documentBase = 0;
  forEachProjectElement(root, names, [&](const XmlTreeNode&, ProjectElement kind) {
    if (kind == ProjectElement::kCodebase) ++codebase;
    if (kind == ProjectElement::kDocumentBase) ++documentBase;
  });
  if (codebase + documentBase > kMaxHosts) {
    loaded.result = Result::kRefused;
    loaded.refusal = tooManyHosts(codebase + documentBase, "this file has");
    return loaded;
  }
  ProjectReader reader;
  reader.expect(codebase, documentBase);
  forEachProjectElement(root, names,
                        [&](const XmlTreeNode& element, ProjectElement kind) { reader.read(element, kind); });
  return reader.finish();
}

SecurityProjectFile::Loaded SecurityProjectFile::load(const wxString& path) {
  XmlTreeDocument document;
  Loaded failed;
  // What a repair keeps can be a host cut in half or a list cut short: never used.
  if (!document.LoadIntactFile(path, &failed.parserMessages)) return failed;
  return fromXml(document);
}
