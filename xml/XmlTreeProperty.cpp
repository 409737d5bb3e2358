/*
 * Wraps one libxml2 attribute as a counted value object: each wrapper referring to it adds one to
 * the attribute's `_private` slot, and Refer or the destructor drops that count through
 * DestroyIfUnlinked, which may free the tree through FreeObject. Create, SetName and Link look for
 * an attribute of the same name on the element first, so none of them gives an element a second
 * attribute of one name. Values are written as one literal text child by SetLiteralValue, and
 * GetValue reads that shape directly.
 */
#include "xml/XmlTreeProperty.h"

#include <libxml/tree.h>
#include <libxml/valid.h>

#include <string>

#include "xml/XmlTreeLifetime.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeText.h"

wxIMPLEMENT_DYNAMIC_CLASS(XmlTreeProperty, XmlTreeWrapper);

namespace {

const xmlChar* AsXml(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }
const xmlChar* OrEmpty(const xmlChar* text) { return text == nullptr ? reinterpret_cast<const xmlChar*>("") : text; }

// Names compare byte for byte; `except` lets a rename skip the attribute being renamed, and a null
// element finds nothing, so an attribute without an owner never clashes.
xmlAttr* FindOn(xmlNode* element, const xmlChar* name, const xmlAttr* except) {
  if (element == nullptr) return nullptr;
  for (xmlAttr* a = element->properties; a != nullptr; a = a->next)
    if (a != except && xmlStrEqual(a->name, name)) return a;
  return nullptr;
}

// The value as one literal text child: libxml2's content setters would read
// "&...;" in it as references.
void SetLiteralValue(xmlAttr* attribute, const std::string& value) {
  if (attribute->children != nullptr) xmlFreeNodeList(attribute->children);
  attribute->children = nullptr;
  attribute->last = nullptr;
  xmlNode* text = xmlNewDocTextLen(attribute->doc, AsXml(value), static_cast<int>(value.size()));
  // When the text node cannot be made, the attribute is left with no children, which GetValue
  // reads as "".
  if (text == nullptr) return;
  text->parent = reinterpret_cast<xmlNode*>(attribute);
  attribute->children = text;
  attribute->last = text;
}

}  // namespace

// A null attribute gives a null slot, so AddCount does nothing and the wrapper is empty.
XmlTreeProperty::XmlTreeProperty(xmlAttr* property) : m_property(property) { AddCount(GetWrapperCountPtr()); }

XmlTreeProperty::XmlTreeProperty(const XmlTreeProperty& other) : XmlTreeWrapper(other), m_property(other.m_property) {
  AddCount(GetWrapperCountPtr());
}

XmlTreeProperty& XmlTreeProperty::operator=(const XmlTreeProperty& other) {
  if (this != &other) Copy(other);
  return *this;
}

XmlTreeProperty::~XmlTreeProperty() { DestroyIfUnlinked(); }

void XmlTreeProperty::Copy(const XmlTreeProperty& other) { Refer(other.m_property); }

// The new count is added before the old one is dropped, so referring again to the attribute
// already held never lets its count reach zero and free it.
void XmlTreeProperty::Refer(xmlAttr* property) {
  if (property != nullptr) AddCount(&property->_private);
  DestroyIfUnlinked();
  m_property = property;
}

void XmlTreeProperty::AddWrapperRef() { AddCount(GetWrapperCountPtr()); }

bool XmlTreeProperty::Create(const wxString& name, const wxString& value, const XmlTreeNode& owner) {
  // The copy holds its own count on the owner's node for the whole call, while the attribute held
  // is released below.
  const XmlTreeNode ownerHeld(owner);
  DestroyIfUnlinked();
  std::string xmlName;
  if (!XmlTreeText::ToXmlName(name, &xmlName)) return false;
  xmlNode* element = ownerHeld.GetNodePtr();
  // A null owner is allowed: xmlNewProp then makes an attribute standing alone. On either early
  // return the wrapper stays empty, since the old attribute is already released.
  if (element != nullptr && element->type != XML_ELEMENT_NODE) return false;
  const std::string xmlValue = XmlTreeText::ToXml(value);
  // A second attribute of one name would make the file fail to load: set the one there is.
  xmlAttr* attribute = FindOn(element, AsXml(xmlName), nullptr);
  if (attribute != nullptr) {
    SetLiteralValue(attribute, xmlValue);
  } else {
    attribute = xmlNewProp(element, AsXml(xmlName), AsXml(xmlValue));
  }
  if (attribute == nullptr) return false;
  Refer(attribute);
  return true;
}

wxString XmlTreeProperty::GetName() const {
  return m_property == nullptr ? wxString() : XmlTreeText::FromXml(m_property->name);
}

wxString XmlTreeProperty::GetValue() const {
  if (m_property == nullptr || m_property->children == nullptr) return wxString();
  // What a loaded file holds: one text child, read as it stands.
  const xmlNode* only = m_property->children;
  if (only->next == nullptr && only->type == XML_TEXT_NODE) return XmlTreeText::FromXml(only->content);
  // With inLine 1, text and entity reference children are joined into one string, which must be
  // given back with xmlFree.
  xmlChar* value = xmlNodeListGetString(m_property->doc, m_property->children, 1);
  const wxString text = XmlTreeText::FromXml(value);
  xmlFree(value);
  return text;
}

XmlTreeProperty XmlTreeProperty::GetNext() const {
  // An empty wrapper, or the last attribute, gives an empty wrapper.
  return m_property == nullptr ? XmlTreeEmptyProperty : XmlTreeProperty(m_property->next);
}

XmlTreeProperty XmlTreeProperty::GetPrevious() const {
  return m_property == nullptr ? XmlTreeEmptyProperty : XmlTreeProperty(m_property->prev);
}

bool XmlTreeProperty::SetName(const wxString& name) {
  std::string xmlName;
  if (m_property == nullptr || !XmlTreeText::ToXmlName(name, &xmlName)) return false;
  // The attribute's own current name is not a clash; an attribute with no element has nothing to
  // clash with.
  if (FindOn(m_property->parent, AsXml(xmlName), m_property) != nullptr) return false;
  xmlNodeSetName(reinterpret_cast<xmlNode*>(m_property), AsXml(xmlName));
  return true;
}

bool XmlTreeProperty::SetValue(const wxString& value) {
  if (m_property == nullptr) return false;
  // An ID attribute is taken out of the document's ID table before its value changes, so the table
  // does not go on mapping the old value to it.
  if (m_property->atype == XML_ATTRIBUTE_ID && m_property->doc != nullptr) xmlRemoveID(m_property->doc, m_property);
  SetLiteralValue(m_property, XmlTreeText::ToXml(value));
  return true;
}

bool XmlTreeProperty::Link(xmlAttr* attribute, bool after) {
  if (m_property == nullptr || attribute == nullptr || attribute == m_property) return false;
  // Only an attribute standing alone (no element, no siblings) may be linked; one still in a list
  // would leave that list pointing at it.
  if (attribute->parent != nullptr || attribute->prev != nullptr || attribute->next != nullptr) return false;
  // Attributes outside an element stay single: each is freed on its own.
  xmlNode* element = m_property->parent;
  // Refused too when this attribute is itself outside an element. OrEmpty keeps xmlStrEqual from
  // comparing a null name.
  if (element == nullptr || FindOn(element, OrEmpty(attribute->name), nullptr) != nullptr) return false;
  attribute->parent = element;
  attribute->doc = m_property->doc;
  // The attribute and each of its text children take this document, so they are freed and read
  // with the tree they joined.
  for (xmlNode* c = attribute->children; c != nullptr; c = c->next) c->doc = m_property->doc;
  if (after) {
    attribute->prev = m_property;
    attribute->next = m_property->next;
    if (m_property->next != nullptr) m_property->next->prev = attribute;
    m_property->next = attribute;
  } else {
    attribute->next = m_property;
    attribute->prev = m_property->prev;
    if (m_property->prev != nullptr) {
      m_property->prev->next = attribute;
    } else {
      // Put before the first attribute, it becomes the element's first.
      element->properties = attribute;
    }
    m_property->prev = attribute;
  }
  return true;
}

bool XmlTreeProperty::SetNext(const XmlTreeProperty& property) { return Link(property.m_property, true); }

bool XmlTreeProperty::SetPrevious(const XmlTreeProperty& property) { return Link(property.m_property, false); }

bool XmlTreeProperty::CopyInto(const XmlTreeNode& node) {
  if (m_property == nullptr) return false;
  // The arguments are read before Create releases the attribute held, so afterwards this wrapper
  // refers to the copy on `node` (or to the attribute of that name that node already had).
  return Create(GetName(), GetValue(), node);
}

bool XmlTreeProperty::IsEqual(const XmlTreeProperty& other) const {
  // Two empty wrappers are equal; an empty one never equals one that is not.
  if (m_property == nullptr || other.m_property == nullptr) return m_property == other.m_property;
  return xmlStrcasecmp(OrEmpty(m_property->name), OrEmpty(other.m_property->name)) == 0 &&
         GetValue() == other.GetValue();
}

void** XmlTreeProperty::GetWrapperCountPtr() const { return m_property == nullptr ? nullptr : &m_property->_private; }

bool XmlTreeProperty::IsUnlinked() const {
  return m_property == nullptr ||
         (m_property->parent == nullptr && m_property->prev == nullptr && m_property->next == nullptr);
}

bool XmlTreeProperty::IsNonEmpty() const { return m_property != nullptr; }

// The pointer is taken and the wrapper emptied before XmlTreeLifetime decides whether the
// attribute can be freed.
bool XmlTreeProperty::FreeObject() {
  xmlAttr* property = m_property;
  SetEmpty();
  return XmlTreeLifetime::ReleasedProperty(property);
}

void XmlTreeProperty::SetEmpty() { m_property = nullptr; }
