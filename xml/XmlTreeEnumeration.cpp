/*
 * Owns a linked list of libxml2 enumeration values, as used by enumerated attribute declarations,
 * and releases it through XmlTreeHelpWrapper. Copies deep-copy the list. Create puts one new value
 * ahead of a copy of another list, Append hangs a chain onto the end, and FromList builds a list
 * from "|"-separated text by calling both in turn.
 */
#include "xml/XmlTreeEnumeration.h"

#include <libxml/tree.h>
#include <libxml/valid.h>
#include <wx/tokenzr.h>

#include <set>
#include <string>

#include "xml/XmlTreeText.h"

wxIMPLEMENT_DYNAMIC_CLASS(XmlTreeEnumeration, XmlTreeHelpWrapper);

namespace {

xmlEnumeration* CopyOf(xmlEnumeration* list) { return list == nullptr ? nullptr : xmlCopyEnumeration(list); }

xmlEnumeration* MakeValue(const wxString& name) {
  const std::string value = XmlTreeText::ToXml(name);
  // A value that converts to an empty string gives null, so Create fails on it and Append refuses
  // it.
  if (value.empty()) return nullptr;
  return xmlCreateEnumeration(reinterpret_cast<const xmlChar*>(value.c_str()));
}

}  // namespace

XmlTreeEnumeration::XmlTreeEnumeration(const XmlTreeEnumeration& other)
    : XmlTreeHelpWrapper(other), m_enumeration(CopyOf(other.m_enumeration)) {}

XmlTreeEnumeration& XmlTreeEnumeration::operator=(const XmlTreeEnumeration& other) {
  if (&other != this) {
    xmlEnumeration* copy = CopyOf(other.m_enumeration);
    DestroyIfUnlinked();
    m_enumeration = copy;
  }
  return *this;
}

XmlTreeEnumeration::~XmlTreeEnumeration() { DestroyIfUnlinked(); }

bool XmlTreeEnumeration::Create(const wxString& name, const XmlTreeEnumeration& next) {
  // next may be this very wrapper: copy its values before letting go of them.
  xmlEnumeration* rest = CopyOf(next.m_enumeration);
  DestroyIfUnlinked();
  xmlEnumeration* first = MakeValue(name);
  if (first == nullptr) {
    // The copied rest is freed when no first value can be made, and the wrapper is left empty.
    if (rest != nullptr) xmlFreeEnumeration(rest);
    return false;
  }
  // The new value goes in front of the copied values.
  first->next = rest;
  m_enumeration = first;
  return true;
}

bool XmlTreeEnumeration::Append(xmlEnumeration* values) {
  if (values == nullptr) return false;
  // On success the list takes over the nodes in values; on false it takes none of them.
  std::set<const xmlEnumeration*> held;
  xmlEnumeration* last = nullptr;
  for (xmlEnumeration* e = m_enumeration; e != nullptr; e = e->next) {
    held.insert(e);
    last = e;
  }
  // A value already in the list would join it into a ring and be freed twice.
  std::set<const xmlEnumeration*> appended;
  for (const xmlEnumeration* e = values; e != nullptr; e = e->next)
    if (held.count(e) != 0 || !appended.insert(e).second) return false;
  if (last == nullptr) {
    m_enumeration = values;
  } else {
    last->next = values;
  }
  return true;
}

bool XmlTreeEnumeration::IsEqual(const XmlTreeEnumeration& other) const {
  if (m_enumeration == nullptr || other.m_enumeration == nullptr) return m_enumeration == other.m_enumeration;
  // Only the first values' names are compared.
  return xmlStrEqual(m_enumeration->name, other.m_enumeration->name) != 0;
}

void XmlTreeEnumeration::FromList(const wxString& text) {
  wxStringTokenizer tokens(text, "|");
  bool first = true;
  while (tokens.HasMoreTokens()) {
    const wxString value = tokens.GetNextToken();
    if (XmlTreeText::ToXml(value).empty()) continue;  // "a||b" holds no empty value
    if (first) {
      // Create releases the previous list, so FromList replaces it; if the text has no non-empty
      // value, the old list stays.
      Create(value, XmlTreeEmptyEnumeration);
      first = false;
    } else {
      // A later value that cannot be made yields null, which Append refuses.
      Append(MakeValue(value));
    }
  }
}

bool XmlTreeEnumeration::IsNonEmpty() const { return m_enumeration != nullptr; }

void XmlTreeEnumeration::FreeObject() {
  if (m_enumeration != nullptr) xmlFreeEnumeration(m_enumeration);
  m_enumeration = nullptr;
}
