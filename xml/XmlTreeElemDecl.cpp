/*
 * Wraps an element declaration held in a DTD, with reference counting done by XmlTreeBaseNode.
 * Create copies the DTD wrapper, checks the name, element type and content model, then calls
 * xmlAddElementDecl with a validation context whose messages are dropped, and refers to the
 * declaration it returns. Declaration yields the node only while it is an element declaration, and
 * the comparison and accessors build on it. GetParent and GetAttributes wrap the declaration's DTD
 * and its first attribute declaration.
 */
#include "xml/XmlTreeElemDecl.h"

#include <libxml/tree.h>
#include <libxml/valid.h>

#include <cstring>
#include <string>

#include "xml/XmlTreeAttrDecl.h"
#include "xml/XmlTreeDTD.h"
#include "xml/XmlTreeDtdText.h"
#include "xml/XmlTreeElemContent.h"
#include "xml/XmlTreeText.h"

wxIMPLEMENT_DYNAMIC_CLASS(XmlTreeElemDecl, XmlTreeBaseNode);

namespace {

bool IsElementDeclaration(const xmlNode* node) {
  // Only a declaration whose parent is a DTD node is wrapped.
  return node != nullptr && node->type == XML_ELEMENT_DECL && node->parent != nullptr &&
         node->parent->type == XML_DTD_NODE;
}

// libxml2 writes any model it is given; these are the ones that load again. With
// no way to give a model branches, #PCDATA stands alone ("(#PCDATA)" or
// "(#PCDATA)*"), and every choice and sequence has both its branches.
bool LoadsAgain(const xmlElementContent* content, bool top) {
  if (content == nullptr) return false;
  switch (content->type) {
    case XML_ELEMENT_CONTENT_PCDATA:
      // For example, "(#PCDATA)?" is refused, and so is a choice "(a | #PCDATA)", because the
      // branch is checked with top false.
      return top && (content->ocur == XML_ELEMENT_CONTENT_ONCE || content->ocur == XML_ELEMENT_CONTENT_MULT);
    case XML_ELEMENT_CONTENT_ELEMENT: return content->name != nullptr;
    case XML_ELEMENT_CONTENT_SEQ:
    // Both branches must be present and themselves load again, checked recursively.
    case XML_ELEMENT_CONTENT_OR: return LoadsAgain(content->c1, false) && LoadsAgain(content->c2, false);
  }
  // Any other type value is refused.
  return false;
}

}  // namespace

XmlTreeElemDecl::XmlTreeElemDecl(xmlElement* declaration) {
  auto* node = reinterpret_cast<xmlNode*>(declaration);
  if (IsElementDeclaration(node)) Refer(node);
}

XmlTreeElemDecl::XmlTreeElemDecl(const XmlTreeElemDecl& other) : XmlTreeBaseNode(other) {}

XmlTreeElemDecl& XmlTreeElemDecl::operator=(const XmlTreeElemDecl& other) {
  Copy(other);
  return *this;
}

XmlTreeElemDecl::~XmlTreeElemDecl() { DestroyIfUnlinked(); }

void XmlTreeElemDecl::Copy(const XmlTreeElemDecl& other) { XmlTreeBaseNode::Copy(other); }

xmlElement* XmlTreeElemDecl::Declaration() const {
  xmlNode* node = GetNodePtr();
  return node != nullptr && node->type == XML_ELEMENT_DECL ? reinterpret_cast<xmlElement*>(node) : nullptr;
}

bool XmlTreeElemDecl::Create(const XmlTreeDTD& dtd, const wxString& name, int type, const XmlTreeElemContent& content) {
  const XmlTreeDTD dtdHeld(dtd);  // this wrapper may be what keeps the DTD alive
  DestroyIfUnlinked();
  xmlDtd* target = dtdHeld.GetDtdPtr();
  std::string xmlName;
  if (target == nullptr || !XmlTreeText::ToXmlName(name, &xmlName)) return false;
  // Element types are accepted from 1 (EMPTY) to 4 (element content).
  if (type < XML_ELEMENT_TYPE_EMPTY || type > XML_ELEMENT_TYPE_ELEMENT) return false;
  xmlElementContent* model = content.GetContentPtr();
  // A null model skips this check.
  if (model != nullptr && !LoadsAgain(model, true)) return false;
  xmlValidCtxt quiet;
  // The context is zeroed so that only the two message callbacks are set; a refusal reaches the
  // caller as a null result.
  std::memset(&quiet, 0, sizeof quiet);
  quiet.error = XmlTreeDtdText::DiscardMessage;
  quiet.warning = XmlTreeDtdText::DiscardMessage;
  // libxml2 declares a copy of the model; the caller's stays the caller's.
  xmlElement* made = xmlAddElementDecl(&quiet, target, reinterpret_cast<const xmlChar*>(xmlName.c_str()),
                                       static_cast<xmlElementTypeVal>(type), model);
  if (made == nullptr) return false;
  Refer(reinterpret_cast<xmlNode*>(made));
  return true;
}

bool XmlTreeElemDecl::IsEqual(const XmlTreeElemDecl& other) const {
  const xmlElement* a = Declaration();
  const xmlElement* b = other.Declaration();
  if (a == nullptr || b == nullptr) return a == b;
  // Content models and attribute lists are compared as pointers, so equal but separate models
  // count as different.
  return a->etype == b->etype && a->content == b->content && a->attributes == b->attributes &&
         xmlStrEqual(a->name, b->name) && xmlStrEqual(a->prefix, b->prefix);
}

XmlTreeDTD XmlTreeElemDecl::GetParent() const {
  const xmlElement* declaration = Declaration();
  // The DTD wrapper is built from the declaration's parent.
  return declaration == nullptr ? XmlTreeEmptyDTD : XmlTreeDTD(declaration->parent);
}

XmlTreeAttrDecl XmlTreeElemDecl::GetAttributes() const {
  const xmlElement* declaration = Declaration();
  return declaration == nullptr ? XmlTreeEmptyAttrDecl : XmlTreeAttrDecl(declaration->attributes);
}
