/*
 * Owns one libxml2 element content model node, releasing it through XmlTreeHelpWrapper's
 * DestroyIfUnlinked and FreeObject. Copy construction and assignment deep-copy the model without a
 * document, and Create builds a fresh node without branches, checking type, occurrence and name
 * first.
 */
#include "xml/XmlTreeElemContent.h"

#include <libxml/tree.h>
#include <libxml/valid.h>

#include <string>

#include "xml/XmlTreeText.h"

wxIMPLEMENT_DYNAMIC_CLASS(XmlTreeElemContent, XmlTreeHelpWrapper);

namespace {

// A null document is used both for copying here and for freeing in FreeObject, so the two stay
// paired.
xmlElementContent* CopyOf(xmlElementContent* content) {
  return content == nullptr ? nullptr : xmlCopyDocElementContent(nullptr, content);
}

bool SameText(const xmlChar* a, const xmlChar* b) { return xmlStrEqual(a, b) != 0; }

}  // namespace

XmlTreeElemContent::XmlTreeElemContent(const XmlTreeElemContent& other)
    : XmlTreeHelpWrapper(other), m_content(CopyOf(other.m_content)) {}

XmlTreeElemContent& XmlTreeElemContent::operator=(const XmlTreeElemContent& other) {
  if (&other != this) {
    // The copy is taken before the held model is released.
    xmlElementContent* copy = CopyOf(other.m_content);
    DestroyIfUnlinked();
    m_content = copy;
  }
  return *this;
}

XmlTreeElemContent::~XmlTreeElemContent() { DestroyIfUnlinked(); }

bool XmlTreeElemContent::Create(const wxString& name, int type, int occurrence) {
  DestroyIfUnlinked();
  // Types are accepted from 1 (#PCDATA) to 4 (choice), and occurrences from 1 (once) to 4 ("+").
  if (type < XML_ELEMENT_CONTENT_PCDATA || type > XML_ELEMENT_CONTENT_OR) return false;
  if (occurrence < XML_ELEMENT_CONTENT_ONCE || occurrence > XML_ELEMENT_CONTENT_PLUS) return false;
  // libxml2 refuses a name on the other kinds, and complains on stderr doing so.
  std::string xmlName;
  // An element model needs a valid XML name, and every other kind needs an empty one. Create("",
  // 3, 1) passes; Create("a", 1, 1) returns false.
  if (type == XML_ELEMENT_CONTENT_ELEMENT ? !XmlTreeText::ToXmlName(name, &xmlName) : !name.empty()) return false;
  m_content =
      xmlNewDocElementContent(nullptr, xmlName.empty() ? nullptr : reinterpret_cast<const xmlChar*>(xmlName.c_str()),
                              static_cast<xmlElementContentType>(type));
  if (m_content == nullptr) return false;
  // Occurrence is set on the new node, after libxml2 has created it.
  m_content->ocur = static_cast<xmlElementContentOccur>(occurrence);
  return true;
}

bool XmlTreeElemContent::IsEqual(const XmlTreeElemContent& other) const {
  if (m_content == nullptr || other.m_content == nullptr) return m_content == other.m_content;
  // Occurrence and branches do not take part in the comparison.
  return SameText(m_content->name, other.m_content->name) && SameText(m_content->prefix, other.m_content->prefix) &&
         m_content->type == other.m_content->type;
}

bool XmlTreeElemContent::IsNonEmpty() const { return m_content != nullptr; }

void XmlTreeElemContent::FreeObject() {
  if (m_content != nullptr) xmlFreeDocElementContent(nullptr, m_content);
  m_content = nullptr;
}
