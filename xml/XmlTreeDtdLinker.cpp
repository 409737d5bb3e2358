/*
 * Links a DTD into a document as its internal or external subset, and takes it out again. Each
 * link first pulls the DTD out of any other document that owns it and detaches the subset it
 * replaces. It then sets the document pointer on the DTD, its declarations and the entity content
 * they own, records the DTD in the document's subset field, and splices an internal subset into
 * the document's child list. Entity references are looked up through the subsets, so every
 * reference in the tree and in the document's loose nodes is repointed after each change;
 * XmlTreeLifetime is told of every link and detach.
 */
#include "xml/XmlTreeDtdLinker.h"

#include <libxml/entities.h>
#include <libxml/tree.h>

#include "xml/XmlTreeLifetime.h"
#include "xml/XmlTreeLinker.h"
#include "xml/XmlTreeWalk.h"

namespace {

// The DTD, its declarations and the parsed contents of its entities now belong to doc.
void SetDocument(xmlDtd* dtd, xmlDoc* doc) {
  dtd->doc = doc;
  for (xmlNode* child = dtd->children; child != nullptr; child = child->next) {
    child->doc = doc;
    // The cast is only read after the type test on the same line proves the child is an entity
    // declaration.
    auto* entity = reinterpret_cast<xmlEntity*>(child);
    // Content is moved only when the entity owns it (owner 1) and its first node hangs under this
    // declaration, so content held elsewhere stays where it is.
    if (child->type == XML_ENTITY_DECL && entity->owner == 1 && entity->children != nullptr &&
        entity->children->parent == child)
      XmlTreeLinker::MoveToDocument(entity->children, doc);
  }
}

// A reference node passed in directly is repointed on its own; otherwise the reference children of
// each element ForEachElement visits, and of their attributes, are repointed.
void PointReferencesBelow(xmlNode* top, xmlDoc* doc) {
  if (top->type == XML_ENTITY_REF_NODE) {
    XmlTreeLinker::PointEntityReference(top, doc);
    return;
  }
  ForEachElement(top, [doc](xmlNode* element) {
    for (xmlNode* child = element->children; child != nullptr; child = child->next)
      if (child->type == XML_ENTITY_REF_NODE) XmlTreeLinker::PointEntityReference(child, doc);
    for (xmlAttr* a = element->properties; a != nullptr; a = a->next)
      for (xmlNode* child = a->children; child != nullptr; child = child->next)
        if (child->type == XML_ENTITY_REF_NODE) XmlTreeLinker::PointEntityReference(child, doc);
  });
}

// Every entity reference of the document, in its tree or in nodes made for it and
// not linked yet, points at what its subsets declare now.
void PointEntityReferences(xmlDoc* doc) {
  for (xmlNode* child = doc->children; child != nullptr; child = child->next)
    if (XmlTreeLinker::IsTreeNode(child)) PointReferencesBelow(child, doc);
  for (xmlNode* loose : XmlTreeLifetime::LooseNodesOf(doc)) PointReferencesBelow(loose, doc);
}

// Makes the DTD free to go into doc: out of any other document first.
void TakeFromOtherDocument(xmlDoc* doc, xmlDtd* dtd) {
  xmlDoc* owner = XmlTreeLifetime::OwnerOf(dtd);
  // A DTD that doc already owns stays in place. For example, linking doc's external subset as its
  // internal one keeps it in both roles.
  if (owner != nullptr && owner != doc) XmlTreeDtdLinker::Detach(dtd);
}

void InsertAmongChildren(xmlDoc* doc, xmlDtd* dtd) {
  auto* docNode = reinterpret_cast<xmlNode*>(doc);
  auto* node = reinterpret_cast<xmlNode*>(dtd);
  xmlNode* before = nullptr;
  if (doc->type == XML_HTML_DOCUMENT_NODE) {
    before = docNode->children;
  } else {
    // The loop stops at the first element child, so comments or processing instructions before the
    // root element stay ahead of the DOCTYPE.
    for (xmlNode* child = docNode->children; child != nullptr && before == nullptr; child = child->next)
      if (child->type == XML_ELEMENT_NODE) before = child;
  }
  node->parent = docNode;
  // Standard doubly linked insert: the DTD takes before's place, and before becomes its next
  // sibling.
  if (before != nullptr) {
    node->next = before;
    node->prev = before->prev;
    if (before->prev != nullptr) {
      before->prev->next = node;
    } else {
      // With no predecessor, before was the first child, so the DTD becomes the head of the list.
      docNode->children = node;
    }
    before->prev = node;
  } else {
    // With no element child, the DTD is appended after the current last child, or becomes the only
    // child.
    node->next = nullptr;
    node->prev = docNode->last;
    if (docNode->last != nullptr) {
      docNode->last->next = node;
    } else {
      docNode->children = node;
    }
    docNode->last = node;
  }
}

}  // namespace

void XmlTreeDtdLinker::Detach(xmlDtd* dtd) {
  if (dtd == nullptr) return;
  xmlDoc* owner = XmlTreeLifetime::OwnerOf(dtd);
  auto* node = reinterpret_cast<xmlNode*>(dtd);
  // A DTD with no owner and no parent is already out, so nothing is unlinked and Detached is not
  // called.
  if (owner == nullptr && node->parent == nullptr) return;
  if (owner != nullptr) {
    // Both roles are checked because one DTD may be both subsets; a cleared role stops the
    // document from freeing the DTD.
    if (owner->intSubset == dtd) owner->intSubset = nullptr;
    if (owner->extSubset == dtd) owner->extSubset = nullptr;
  }
  xmlUnlinkNode(node);
  SetDocument(dtd, nullptr);
  // This runs after the subset fields are cleared, so no reference of the former owner still
  // points into the removed DTD.
  if (owner != nullptr) PointEntityReferences(owner);
  XmlTreeLifetime::Detached(node);
}

bool XmlTreeDtdLinker::LinkInternal(xmlDoc* doc, xmlDtd* dtd) {
  if (doc == nullptr || dtd == nullptr) return false;
  // Linking the current internal subset again changes nothing and still reports success.
  if (doc->intSubset == dtd) return true;
  TakeFromOtherDocument(doc, dtd);
  if (doc->intSubset != nullptr) Detach(doc->intSubset);  // leaves no second DOCTYPE behind
  SetDocument(dtd, doc);
  // The subset must be recorded before the references are repointed, because they are resolved
  // through doc's subsets.
  doc->intSubset = dtd;
  InsertAmongChildren(doc, dtd);
  PointEntityReferences(doc);
  XmlTreeLifetime::Linked(reinterpret_cast<xmlNode*>(dtd));
  return true;
}

bool XmlTreeDtdLinker::LinkExternal(xmlDoc* doc, xmlDtd* dtd) {
  if (doc == nullptr || dtd == nullptr) return false;
  // Only the subset field is set below; the external subset is never added to the child list.
  if (doc->extSubset == dtd) return true;
  TakeFromOtherDocument(doc, dtd);
  // The old external subset stays when it is the internal one too.
  if (doc->extSubset != nullptr && doc->extSubset != doc->intSubset) Detach(doc->extSubset);
  SetDocument(dtd, doc);
  doc->extSubset = dtd;
  PointEntityReferences(doc);
  XmlTreeLifetime::Linked(reinterpret_cast<xmlNode*>(dtd));
  return true;
}
