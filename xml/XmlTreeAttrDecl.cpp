/*
 * Wraps one attribute declaration of a DTD in a counted XmlTreeBaseNode and declares new ones
 * through libxml2. Create checks every argument before handing libxml2 anything, then refers to
 * what xmlAddAttributeDecl returns. Declaration gives the held node as an xmlAttribute, and
 * IsEqual and GetParent read through it.
 */
#include "xml/XmlTreeAttrDecl.h"

#include <libxml/tree.h>
#include <libxml/valid.h>

#include <cstring>
#include <string>

#include "xml/XmlTreeDTD.h"
#include "xml/XmlTreeDtdText.h"
#include "xml/XmlTreeEnumeration.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeText.h"

wxIMPLEMENT_DYNAMIC_CLASS(XmlTreeAttrDecl, XmlTreeBaseNode);

namespace {

// Only a declaration hanging on a DTD node is taken, so the constructor never refers to a
// declaration without a DTD behind it.
bool IsAttributeDeclaration(const xmlNode* node) {
  return node != nullptr && node->type == XML_ATTRIBUTE_DECL && node->parent != nullptr &&
         node->parent->type == XML_DTD_NODE;
}

// The values of an enumerated attribute are name tokens, those of a notation
// attribute names; there must be at least one.
bool ValuesLoadAgain(const xmlEnumeration* values, int type) {
  // An empty list fails, as does any entry without a name.
  if (values == nullptr) return false;
  for (const xmlEnumeration* v = values; v != nullptr; v = v->next) {
    if (v->name == nullptr) return false;
    const std::string value(reinterpret_cast<const char*>(v->name));
    // xmlValidateName gives 0 for a valid name, so any other result refuses a notation value.
    if (type == XML_ATTRIBUTE_NOTATION ? xmlValidateName(v->name, 0) != 0 : !XmlTreeDtdText::IsNameToken(value))
      return false;
  }
  return true;
}

}  // namespace

XmlTreeAttrDecl::XmlTreeAttrDecl(xmlAttribute* declaration) {
  auto* node = reinterpret_cast<xmlNode*>(declaration);
  if (IsAttributeDeclaration(node)) Refer(node);
}

XmlTreeAttrDecl::XmlTreeAttrDecl(const XmlTreeAttrDecl& other) : XmlTreeBaseNode(other) {}

// Copy refers to the other's declaration before letting go of its own, so assigning a wrapper to
// itself keeps the declaration.
XmlTreeAttrDecl& XmlTreeAttrDecl::operator=(const XmlTreeAttrDecl& other) {
  Copy(other);
  return *this;
}

XmlTreeAttrDecl::~XmlTreeAttrDecl() { DestroyIfUnlinked(); }

void XmlTreeAttrDecl::Copy(const XmlTreeAttrDecl& other) { XmlTreeBaseNode::Copy(other); }

xmlAttribute* XmlTreeAttrDecl::Declaration() const {
  xmlNode* node = GetNodePtr();
  return node != nullptr && node->type == XML_ATTRIBUTE_DECL ? reinterpret_cast<xmlAttribute*>(node) : nullptr;
}

bool XmlTreeAttrDecl::Create(const XmlTreeDTD& dtd, const wxString& element, const wxString& name,
                             const XmlTreeNamespace& ns, int type, int defaultType, const wxString& defaultValue,
                             const XmlTreeEnumeration& enumeration) {
  const XmlTreeDTD dtdHeld(dtd);  // this wrapper may be what keeps the DTD alive
  // Letting go first means every false return below leaves the wrapper empty.
  DestroyIfUnlinked();
  xmlDtd* target = dtdHeld.GetDtdPtr();
  std::string elementName, attributeName, prefix;
  if (target == nullptr || !XmlTreeText::ToXmlName(element, &elementName) ||
      !XmlTreeText::ToXmlName(name, &attributeName))
    return false;
  const wxString nsPrefix = ns.GetPrefix();
  if (!nsPrefix.empty() && !XmlTreeText::ToXmlName(nsPrefix, &prefix)) return false;
  // Types outside 1 to 10 and default types outside 1 to 4, the ranges the header lists, are
  // refused here rather than passed to libxml2.
  if (type < XML_ATTRIBUTE_CDATA || type > XML_ATTRIBUTE_NOTATION) return false;
  if (defaultType < XML_ATTRIBUTE_NONE || defaultType > XML_ATTRIBUTE_FIXED) return false;
  xmlEnumeration* values = enumeration.GetEnumerationPtr();
  if ((type == XML_ATTRIBUTE_ENUMERATION || type == XML_ATTRIBUTE_NOTATION) && !ValuesLoadAgain(values, type))
    return false;
  // libxml2 would drop a value that does not suit the type, and writes the one it
  // keeps without escaping: "<" or "&" in it, or none at all, would not load.
  const bool takesValue = defaultType == XML_ATTRIBUTE_NONE || defaultType == XML_ATTRIBUTE_FIXED;
  const std::string value = XmlTreeText::ToXml(defaultValue);
  const auto* xmlValue = reinterpret_cast<const xmlChar*>(value.c_str());
  // xmlValidateAttributeValue gives 0 when the value does not suit the type, so a value that fails
  // either check refuses the declaration.
  if (takesValue && (!XmlTreeDtdText::IsAttributeDefault(value) ||
                     xmlValidateAttributeValue(static_cast<xmlAttributeType>(type), xmlValue) == 0))
    return false;
  // Every other field is zero; libxml2 reports what it refuses through the two callbacks set here.
  xmlValidCtxt quiet;
  std::memset(&quiet, 0, sizeof quiet);
  quiet.error = XmlTreeDtdText::DiscardMessage;
  quiet.warning = XmlTreeDtdText::DiscardMessage;
  // The declaration owns what it is given, and libxml2 frees it when it refuses
  // the declaration: it gets a copy, and the caller's values stay the caller's.
  xmlEnumeration* copy = values == nullptr ? nullptr : xmlCopyEnumeration(values);
  xmlAttribute* made = xmlAddAttributeDecl(
      &quiet, target, reinterpret_cast<const xmlChar*>(elementName.c_str()),
      reinterpret_cast<const xmlChar*>(attributeName.c_str()),
      prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str()), static_cast<xmlAttributeType>(type),
      static_cast<xmlAttributeDefault>(defaultType), takesValue ? xmlValue : nullptr, copy);
  // Null when libxml2 refused the declaration, for instance an attribute the element has declared
  // already; the wrapper stays empty.
  if (made == nullptr) return false;
  // Takes a count on the new declaration, which the DTD owns.
  Refer(reinterpret_cast<xmlNode*>(made));
  return true;
}

bool XmlTreeAttrDecl::IsEqual(const XmlTreeAttrDecl& other) const {
  const xmlAttribute* a = Declaration();
  const xmlAttribute* b = other.Declaration();
  if (a == nullptr || b == nullptr) return a == b;
  // Value lists are compared by pointer: two declarations whose equal lists are separate objects
  // compare unequal.
  return a->atype == b->atype && a->def == b->def && xmlStrEqual(a->name, b->name) &&
         xmlStrEqual(a->prefix, b->prefix) && xmlStrEqual(a->elem, b->elem) && a->tree == b->tree;
}

XmlTreeDTD XmlTreeAttrDecl::GetParent() const {
  const xmlAttribute* declaration = Declaration();
  // The parent of a held declaration is its DTD; an empty wrapper gives the empty DTD.
  return declaration == nullptr ? XmlTreeEmptyDTD : XmlTreeDTD(declaration->parent);
}
