/*
 * Wraps an entity declaration held in a DTD, with reference counting done by XmlTreeBaseNode.
 * Create checks the name, the entity type and the value or identifiers for that type, using the
 * checks in XmlTreeDtdText. It then calls xmlAddDocEntity through a zeroed document record whose
 * internal subset is the target DTD, and refers to the entity libxml2 returns. Declaration,
 * IsEqual and GetParent read that node only while it is an entity declaration.
 */
#include "xml/XmlTreeEntityDecl.h"

#include <libxml/entities.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>

#include "xml/XmlTreeDTD.h"
#include "xml/XmlTreeDtdText.h"
#include "xml/XmlTreeText.h"

wxIMPLEMENT_DYNAMIC_CLASS(XmlTreeEntityDecl, XmlTreeBaseNode);

namespace {

bool IsEntityDeclaration(const xmlNode* node) {
  return node != nullptr && node->type == XML_ENTITY_DECL && node->parent != nullptr &&
         node->parent->type == XML_DTD_NODE;
}

// An empty text becomes a null pointer, so libxml2 gets no identifier rather than an empty one.
const xmlChar* OrNone(const std::string& text) {
  return text.empty() ? nullptr : reinterpret_cast<const xmlChar*>(text.c_str());
}

}  // namespace

XmlTreeEntityDecl::XmlTreeEntityDecl(xmlEntity* declaration) {
  auto* node = reinterpret_cast<xmlNode*>(declaration);
  if (IsEntityDeclaration(node)) Refer(node);
}

XmlTreeEntityDecl::XmlTreeEntityDecl(const XmlTreeEntityDecl& other) : XmlTreeBaseNode(other) {}

XmlTreeEntityDecl& XmlTreeEntityDecl::operator=(const XmlTreeEntityDecl& other) {
  Copy(other);
  return *this;
}

XmlTreeEntityDecl::~XmlTreeEntityDecl() { DestroyIfUnlinked(); }

void XmlTreeEntityDecl::Copy(const XmlTreeEntityDecl& other) { XmlTreeBaseNode::Copy(other); }

xmlEntity* XmlTreeEntityDecl::Declaration() const {
  xmlNode* node = GetNodePtr();
  return node != nullptr && node->type == XML_ENTITY_DECL ? reinterpret_cast<xmlEntity*>(node) : nullptr;
}

bool XmlTreeEntityDecl::Create(const XmlTreeDTD& dtd, const wxString& name, int type, const wxString& publicId,
                               const wxString& systemId, const wxString& content) {
  // The copy keeps the DTD alive while DestroyIfUnlinked releases what this wrapper held.
  const XmlTreeDTD dtdHeld(dtd);  // this wrapper may be what keeps the DTD alive
  DestroyIfUnlinked();
  xmlDtd* target = dtdHeld.GetDtdPtr();
  std::string xmlName;
  if (target == nullptr || !XmlTreeText::ToXmlName(name, &xmlName)) return false;
  const auto* entityName = reinterpret_cast<const xmlChar*>(xmlName.c_str());
  // Types are accepted from 1 (internal general) to 5 (external parameter); the general kinds are
  // 1 to 3.
  if (type < XML_INTERNAL_GENERAL_ENTITY || type > XML_EXTERNAL_PARAMETER_ENTITY) return false;
  const bool general = type <= XML_EXTERNAL_GENERAL_UNPARSED_ENTITY;
  // Only general entities are checked against the predefined ones; a parameter entity may take
  // such a name.
  if (general && xmlGetPredefinedEntity(entityName) != nullptr) return false;
  const bool internal = type == XML_INTERNAL_GENERAL_ENTITY || type == XML_INTERNAL_PARAMETER_ENTITY;
  std::string xmlPublic = XmlTreeText::ToXml(publicId);
  std::string xmlSystem = XmlTreeText::ToXml(systemId);
  std::string value = XmlTreeText::ToXml(content);
  if (internal) {
    if (!XmlTreeDtdText::IsEntityValue(value)) return false;
    xmlPublic.clear();  // an internal entity is written with its value alone
    xmlSystem.clear();
  } else {
    // An empty public identifier passes IsPublicId, because the loop checks no characters, and is
    // then given to libxml2 as null.
    if (xmlSystem.empty() || !XmlTreeDtdText::IsSystemId(xmlSystem) || !XmlTreeDtdText::IsPublicId(xmlPublic))
      return false;
    std::string notation;
    // Only an unparsed entity reads content, as its notation name; the other external types leave
    // notation empty.
    if (type == XML_EXTERNAL_GENERAL_UNPARSED_ENTITY && !XmlTreeText::ToXmlName(content, &notation)) return false;
    value = notation;  // only an unparsed entity has one: its NDATA notation
  }
  // libxml2 declares entities into a document's internal subset: a document
  // record that holds this DTD as that subset stands in for one.
  xmlDoc record;
  std::memset(&record, 0, sizeof record);
  record.intSubset = target;
  xmlEntity* made = xmlAddDocEntity(&record, entityName, type, OrNone(xmlPublic), OrNone(xmlSystem),
                                    internal ? reinterpret_cast<const xmlChar*>(value.c_str()) : OrNone(value));
  if (made == nullptr) return false;
  Refer(reinterpret_cast<xmlNode*>(made));
  return true;
}

bool XmlTreeEntityDecl::IsEqual(const XmlTreeEntityDecl& other) const {
  const xmlEntity* a = Declaration();
  const xmlEntity* b = other.Declaration();
  if (a == nullptr || b == nullptr) return a == b;
  // Public identifiers and content do not take part in the comparison.
  return a->etype == b->etype && xmlStrEqual(a->name, b->name) && xmlStrEqual(a->SystemID, b->SystemID);
}

XmlTreeDTD XmlTreeEntityDecl::GetParent() const {
  const xmlEntity* declaration = Declaration();
  return declaration == nullptr ? XmlTreeEmptyDTD : XmlTreeDTD(declaration->parent);
}
