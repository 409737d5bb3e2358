/*
 * Wraps a libxml2 namespace record together with the element wrapper it belongs to, keeping the
 * wrapper count in the record's _private slot. Constructors, Copy and AddWrapperRef add to that
 * count, and the destructor and Copy let go through DestroyIfUnlinked, which ends in FreeObject
 * and SetEmpty. Create either declares the record on an element with xmlNewNs or makes a loose one
 * registered with XmlTreeLifetime. The setters rewrite the record's prefix and href strings in
 * place, so every wrapper and element pointing at that record sees the change.
 */
#include "xml/XmlTreeNamespace.h"

#include <libxml/tree.h>

#include <string>

#include "xml/XmlTreeLifetime.h"
#include "xml/XmlTreeText.h"

wxIMPLEMENT_DYNAMIC_CLASS(XmlTreeNamespace, XmlTreeWrapper);

namespace {

// Maps a null prefix or URI to "", so a default declaration and an empty prefix compare equal.
const xmlChar* OrEmpty(const xmlChar* text) { return text == nullptr ? reinterpret_cast<const xmlChar*>("") : text; }

// True when the element's own declarations (its nsDef list, not its ancestors') hold another
// record with this prefix; xmlStrEqual treats two nulls as equal, so a second default declaration
// is also found.
bool DeclaredOn(const xmlNode* element, const xmlChar* prefix, const xmlNs* except) {
  if (element == nullptr || element->type != XML_ELEMENT_NODE) return false;
  for (const xmlNs* d = element->nsDef; d != nullptr; d = d->next)
    if (d != except && xmlStrEqual(d->prefix, prefix)) return true;
  return false;
}

}  // namespace

XmlTreeNamespace::XmlTreeNamespace(xmlNs* ns, const XmlTreeNode& owner) : m_ns(ns) {
  // A null record leaves the wrapper empty: no count is taken and the owner is not held.
  if (m_ns == nullptr) return;
  AddCount(GetWrapperCountPtr());
  m_owner = owner;
}

XmlTreeNamespace::XmlTreeNamespace(const XmlTreeNamespace& other)
    : XmlTreeWrapper(other), m_ns(other.m_ns), m_owner(other.m_owner) {
  AddCount(GetWrapperCountPtr());
}

XmlTreeNamespace& XmlTreeNamespace::operator=(const XmlTreeNamespace& other) {
  if (this != &other) Copy(other);
  return *this;
}

XmlTreeNamespace::~XmlTreeNamespace() { DestroyIfUnlinked(); }

// The new count and the local owner copy are taken before DestroyIfUnlinked, so the record and
// owner survive even when other is this wrapper or lives only through it.
void XmlTreeNamespace::Copy(const XmlTreeNamespace& other) {
  xmlNs* ns = other.m_ns;
  const XmlTreeNode owner(other.m_owner);  // held across the release below
  if (ns != nullptr) AddCount(&ns->_private);
  DestroyIfUnlinked();
  m_ns = ns;
  m_owner = owner;
}

void XmlTreeNamespace::AddWrapperRef() { AddCount(GetWrapperCountPtr()); }

bool XmlTreeNamespace::Create(const wxString& prefix, const wxString& uri, const XmlTreeNode& owner) {
  // The owner may be this wrapper's own m_owner, which DestroyIfUnlinked lets go of, so it is held
  // first.
  const XmlTreeNode ownerHeld(owner);
  DestroyIfUnlinked();
  xmlNode* element = ownerHeld.GetNodePtr();
  // A null owner is allowed and gives a loose namespace; any other node kind is refused.
  if (element != nullptr && element->type != XML_ELEMENT_NODE) return false;
  // An empty prefix is the default namespace; "xmlns:=" would not load.
  std::string xmlPrefix;
  if (!prefix.empty() && !XmlTreeText::ToXmlName(prefix, &xmlPrefix)) return false;
  // A prefix is a single name part, so "a:b" is refused.
  if (xmlPrefix.find(':') != std::string::npos) return false;
  const std::string xmlUri = XmlTreeText::ToXml(uri);
  if (xmlUri.empty() && !xmlPrefix.empty()) return false;  // a prefix cannot be undeclared in XML 1.0
  const xmlChar* p = xmlPrefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(xmlPrefix.c_str());
  // xmlNewNs returns null on failure, including when the element already declares this prefix.
  xmlNs* made = xmlNewNs(element, reinterpret_cast<const xmlChar*>(xmlUri.c_str()), p);
  if (made == nullptr) return false;
  if (element == nullptr) XmlTreeLifetime::MadeLooseNamespace(made);
  // The record made starts with this wrapper's count.
  AddCount(&made->_private);
  m_ns = made;
  m_owner = ownerHeld;
  return true;
}

wxString XmlTreeNamespace::GetPrefix() const {
  return m_ns == nullptr ? wxString() : XmlTreeText::FromXml(m_ns->prefix);
}

wxString XmlTreeNamespace::GetURI() const { return m_ns == nullptr ? wxString() : XmlTreeText::FromXml(m_ns->href); }

bool XmlTreeNamespace::SetPrefix(const wxString& prefix) {
  if (m_ns == nullptr) return false;
  std::string xmlPrefix;
  // Same prefix rules as Create: a valid XML name without a colon, or empty for the default
  // namespace.
  if (!prefix.empty() && (!XmlTreeText::ToXmlName(prefix, &xmlPrefix) || xmlPrefix.find(':') != std::string::npos))
    return false;
  const xmlChar* p = xmlPrefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(xmlPrefix.c_str());
  // Refused when the owner element already declares the new prefix on a different record.
  if (DeclaredOn(m_owner.GetNodePtr(), p, m_ns)) return false;
  // Default to default changes nothing.
  if (p == nullptr && m_ns->prefix == nullptr) return true;
  if (m_ns->prefix != nullptr) xmlFree(const_cast<xmlChar*>(m_ns->prefix));
  // The old string is freed and a copy stored, so every element using this record shows the new
  // prefix.
  m_ns->prefix = p == nullptr ? nullptr : xmlStrdup(p);
  return true;
}

bool XmlTreeNamespace::SetURI(const wxString& uri) {
  if (m_ns == nullptr) return false;
  const std::string xmlUri = XmlTreeText::ToXml(uri);
  // An empty URI is refused for a prefixed record, as in Create; a default record may take "".
  if (xmlUri.empty() && m_ns->prefix != nullptr) return false;
  if (m_ns->href != nullptr) xmlFree(const_cast<xmlChar*>(m_ns->href));
  m_ns->href = xmlStrdup(reinterpret_cast<const xmlChar*>(xmlUri.c_str()));
  return true;
}

bool XmlTreeNamespace::IsEqual(const XmlTreeNamespace& other) const {
  // Two empty wrappers are equal; one empty and one not are not.
  if (m_ns == nullptr || other.m_ns == nullptr) return m_ns == other.m_ns;
  // Prefixes compare exactly, URIs ignoring ASCII case.
  return xmlStrEqual(OrEmpty(m_ns->prefix), OrEmpty(other.m_ns->prefix)) &&
         xmlStrcasecmp(OrEmpty(m_ns->href), OrEmpty(other.m_ns->href)) == 0;
}

void** XmlTreeNamespace::GetWrapperCountPtr() const { return m_ns == nullptr ? nullptr : &m_ns->_private; }

// No owner means a loose namespace.
bool XmlTreeNamespace::IsUnlinked() const { return !m_owner.IsNonEmpty(); }

bool XmlTreeNamespace::IsNonEmpty() const { return m_ns != nullptr; }

bool XmlTreeNamespace::FreeObject() {
  // The pointer is saved because SetEmpty clears m_ns before XmlTreeLifetime decides what happens
  // to the record.
  xmlNs* ns = m_ns;
  SetEmpty();
  return XmlTreeLifetime::ReleasedNamespace(ns);
}

// Letting go of the namespace lets go of its owner too.
void XmlTreeNamespace::SetEmpty() {
  m_ns = nullptr;
  // Releasing the owner wrapper may be the last hold on the owner's tree.
  m_owner.DestroyIfUnlinked();
}
