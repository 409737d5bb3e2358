/*
 * Links, moves and replaces nodes by setting their parent and sibling pointers directly. Every
 * link runs PrepareMove, which checks the node's kind, the target place and that no cycle forms,
 * then unlinks the node and moves its subtree to the target's document. The pointers are wired
 * next, and Attached runs last: it re-points namespaces at declarations in scope and tells
 * XmlTreeLifetime, whose Settle may then free trees that were waiting. Replace is InsertBefore
 * with the old node as the root it may displace, followed by unlinking that node and handing it to
 * XmlTreeLifetime::Detached.
 */
#include "xml/XmlTreeLinker.h"

#include <libxml/entities.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <string>

#include "xml/XmlTreeLifetime.h"
#include "xml/XmlTreeText.h"
#include "xml/XmlTreeWalk.h"

namespace {

bool IsDocument(const xmlNode* node) {
  return node != nullptr && (node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE);
}

bool IsAncestorOrSelf(const xmlNode* candidate, const xmlNode* node) {
  for (const xmlNode* n = node; n != nullptr; n = n->parent)
    if (n == candidate) return true;
  return false;
}

// What may stand at document level: one root element (the node may take the place
// of the root it replaces), comments and processing instructions.
bool FitsUnder(const xmlNode* parent, const xmlNode* node, const xmlNode* replacing) {
  if (parent->type == XML_ELEMENT_NODE) return true;
  if (!IsDocument(parent)) return false;
  if (node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE) return true;
  if (node->type != XML_ELEMENT_NODE) return false;
  const xmlNode* root = xmlDocGetRootElement(reinterpret_cast<const xmlDoc*>(parent));
  return root == nullptr || root == node || root == replacing;
}

void MoveListToDocument(xmlNode* list, xmlDoc* doc);

void MoveNodeToDocument(xmlNode* node, xmlDoc* doc) {
  // Same document: the whole subtree is skipped, because descendants are expected to share their
  // top's document.
  if (node->doc == doc) return;
  if (node->type == XML_ELEMENT_NODE) {
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
      // An ID attribute is dropped from its old document's ID table, which would otherwise keep
      // pointing at it.
      if (a->atype == XML_ATTRIBUTE_ID && a->doc != nullptr) xmlRemoveID(a->doc, a);
      a->doc = doc;
      MoveListToDocument(a->children, doc);
    }
    MoveListToDocument(node->children, doc);
  } else if (node->type == XML_ENTITY_REF_NODE) {
    // Its entity belongs to the old document's DTD: look the name up again.
    XmlTreeLinker::PointEntityReference(node, doc);
  }
  node->doc = doc;
}

// libxml2's own document move walks into the entity behind a reference and on
// through the old DTD; this one stops at references.
void MoveListToDocument(xmlNode* list, xmlDoc* doc) {
  for (xmlNode* n = list; n != nullptr; n = n->next) MoveNodeToDocument(n, doc);
}

// Tries ns's own prefix on top first. When that prefix is already bound, or xmlNewNs fails, it
// tries "ns1", "ns2" and so on up to "ns9999", and returns null when all of them are in scope.
// Example: if "a" is bound at top, the declaration is made as "ns1", or "ns2" when "ns1" is taken
// too.
xmlNs* DeclareOn(xmlNode* top, const xmlNs* ns) {
  // A prefix already in scope at top would change the meaning of names below it.
  if (xmlSearchNs(top->doc, top, ns->prefix) == nullptr) {
    if (xmlNs* made = xmlNewNs(top, ns->href, ns->prefix)) return made;
  }
  for (int i = 1; i < 10000; ++i) {
    const std::string prefix = "ns" + std::to_string(i);
    const xmlChar* p = reinterpret_cast<const xmlChar*>(prefix.c_str());
    if (xmlSearchNs(top->doc, top, p) == nullptr) return xmlNewNs(top, ns->href, p);
  }
  return nullptr;
}

// Prefers, in this order: the same declaration when it is in scope; for the XML namespace, its
// in-scope declaration looked up by href; a declaration with the same prefix and href; any
// declaration of the href, where an unprefixed one only serves an unprefixed ns; and last a new
// declaration on top.
xmlNs* InScopeEquivalent(xmlNode* element, xmlNode* top, xmlNs* ns) {
  if (XmlTreeLinker::InScope(ns, element)) return ns;
  if (xmlStrEqual(ns->href, XML_XML_NAMESPACE)) return xmlSearchNsByHref(element->doc, element, ns->href);
  xmlNs* found = xmlSearchNs(element->doc, element, ns->prefix);
  if (found != nullptr && xmlStrEqual(found->href, ns->href)) return found;
  found = xmlSearchNsByHref(element->doc, element, ns->href);
  if (found != nullptr && (found->prefix != nullptr || ns->prefix == nullptr)) return found;
  return DeclareOn(top, ns);
}

// Every namespace used below top must be declared in scope, or a later free of
// the tree that declared it leaves the pointer dangling.
void Reconcile(xmlNode* top) {
  ForEachElement(top, [&](xmlNode* element) {
    // New declarations are made on top, the node being linked, so every element below it has them
    // in scope.
    if (element->ns != nullptr) element->ns = InScopeEquivalent(element, top, element->ns);
    for (xmlAttr* a = element->properties; a != nullptr; a = a->next)
      if (a->ns != nullptr) a->ns = InScopeEquivalent(element, top, a->ns);
  });
}

// Shared tail of every link: the node is where it belongs now.
void Attached(xmlNode* node) {
  // Must come before Linked: Linked's Settle may free the old tree that held the original
  // declarations.
  Reconcile(node);
  XmlTreeLifetime::Linked(node);
}

bool PrepareMove(xmlNode* node, xmlNode* newParent, const xmlNode* replacing = nullptr) {
  if (node == nullptr || newParent == nullptr) return false;
  if (!XmlTreeLinker::IsTreeNode(node) || !FitsUnder(newParent, node, replacing)) return false;
  // Refused when newParent lies inside node.
  if (IsAncestorOrSelf(node, newParent)) return false;  // a cycle would hang saves and frees
  // The old tree is not reported to XmlTreeLifetime here; the Settle in Attached looks at waiting
  // trees afterwards.
  XmlTreeLinker::Unlink(node);
  // A document is its own node, so it becomes the doc.
  xmlDoc* doc = IsDocument(newParent) ? reinterpret_cast<xmlDoc*>(newParent) : newParent->doc;
  MoveNodeToDocument(node, doc);
  return true;
}

}  // namespace

bool XmlTreeLinker::IsTreeNode(const xmlNode* node) {
  if (node == nullptr) return false;
  switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE: return true;
    default: return false;
  }
}

bool XmlTreeLinker::InScope(const xmlNs* ns, const xmlNode* element) {
  for (const xmlNode* n = element; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent)
    for (const xmlNs* d = n->nsDef; d != nullptr; d = d->next)
      if (d == ns) return true;
  if (element->doc != nullptr)
    for (const xmlNs* d = element->doc->oldNs; d != nullptr; d = d->next)
      if (d == ns) return true;
  return false;
}

void XmlTreeLinker::Unlink(xmlNode* node) {
  if (node->parent == nullptr && node->prev == nullptr && node->next == nullptr) return;
  xmlUnlinkNode(node);
}

bool XmlTreeLinker::AppendChild(xmlNode* parent, xmlNode* child) {
  if (parent == nullptr || parent->type != XML_ELEMENT_NODE) return false;
  if (!PrepareMove(child, parent)) return false;
  child->parent = parent;
  child->prev = parent->last;
  child->next = nullptr;
  if (parent->last != nullptr) {
    parent->last->next = child;
  } else {
    parent->children = child;
  }
  parent->last = child;
  Attached(child);
  return true;
}

bool XmlTreeLinker::InsertAfter(xmlNode* reference, xmlNode* node) {
  // A parentless reference has no siblings to join. Passing reference as node is refused, since
  // PrepareMove would unlink the reference itself.
  if (reference == nullptr || reference == node || reference->parent == nullptr) return false;
  xmlNode* parent = reference->parent;
  if (!PrepareMove(node, parent)) return false;
  node->parent = parent;
  node->prev = reference;
  node->next = reference->next;
  if (reference->next != nullptr) {
    reference->next->prev = node;
  } else {
    parent->last = node;
  }
  reference->next = node;
  Attached(node);
  return true;
}

bool XmlTreeLinker::InsertBefore(xmlNode* reference, xmlNode* node) { return InsertBefore(reference, node, nullptr); }

bool XmlTreeLinker::InsertBefore(xmlNode* reference, xmlNode* node, const xmlNode* replacing) {
  if (reference == nullptr || reference == node || reference->parent == nullptr) return false;
  xmlNode* parent = reference->parent;
  // replacing lets a new element stand at document level beside the root it is about to displace.
  if (!PrepareMove(node, parent, replacing)) return false;
  node->parent = parent;
  node->next = reference;
  node->prev = reference->prev;
  if (reference->prev != nullptr) {
    reference->prev->next = node;
  } else {
    parent->children = node;
  }
  reference->prev = node;
  Attached(node);
  return true;
}

bool XmlTreeLinker::Replace(xmlNode* node, xmlNode* replacement) {
  if (node == nullptr || replacement == nullptr || node == replacement || node->parent == nullptr) return false;
  if (!IsTreeNode(node)) return false;
  // At document level an element may only be replaced by an element.
  if (IsDocument(node->parent) && (node->type == XML_ELEMENT_NODE) != (replacement->type == XML_ELEMENT_NODE))
    return false;
  // Inserting first means a refused insert leaves the tree untouched.
  if (!InsertBefore(node, replacement, node)) return false;
  Unlink(node);
  // The node is now its own top, so namespaces it took from its old ancestors are declared again
  // on it.
  Reconcile(node);
  // May free the node at once when no wrapper refers into it.
  XmlTreeLifetime::Detached(node);
  return true;
}

bool XmlTreeLinker::SetRoot(xmlDoc* doc, xmlNode* root) {
  if (doc == nullptr || root == nullptr || root->type != XML_ELEMENT_NODE) return false;
  xmlNode* old = xmlDocGetRootElement(doc);
  // Already the root: success with nothing changed.
  if (old == root) return true;
  if (old != nullptr) return Replace(old, root);
  return AppendToDocument(doc, root);
}

bool XmlTreeLinker::AppendToDocument(xmlDoc* doc, xmlNode* node) {
  if (doc == nullptr) return false;
  xmlNode* docNode = reinterpret_cast<xmlNode*>(doc);
  if (!PrepareMove(node, docNode)) return false;
  node->parent = docNode;
  node->prev = docNode->last;
  node->next = nullptr;
  if (docNode->last != nullptr) {
    docNode->last->next = node;
  } else {
    docNode->children = node;
  }
  docNode->last = node;
  Attached(node);
  return true;
}

void XmlTreeLinker::PointEntityReference(xmlNode* reference, xmlDoc* doc) {
  xmlEntity* entity = xmlGetDocEntity(doc, reference->name);
  // With no entity of that name, children, last and content all become null.
  reference->children = reinterpret_cast<xmlNode*>(entity);
  reference->last = reinterpret_cast<xmlNode*>(entity);
  reference->content = entity != nullptr ? entity->content : nullptr;
}

void XmlTreeLinker::MoveToDocument(xmlNode* list, xmlDoc* doc) { MoveListToDocument(list, doc); }

xmlNode* XmlTreeLinker::AppendText(xmlNode* parent, const wxString& text) {
  if (parent == nullptr || parent->type != XML_ELEMENT_NODE) return nullptr;
  const std::string utf8 = XmlTreeText::ToXml(text);
  // Text that converts to nothing adds no node.
  if (utf8.empty()) return nullptr;
  xmlNode* node =
      xmlNewDocTextLen(parent->doc, reinterpret_cast<const xmlChar*>(utf8.data()), static_cast<int>(utf8.size()));
  if (node == nullptr) return nullptr;
  // The node was never linked or wrapped, so it is freed here.
  if (!AppendChild(parent, node)) {
    xmlFreeNode(node);
    return nullptr;
  }
  return node;
}

bool XmlTreeLinker::UseNamespace(xmlNode* element, xmlNs* ns) {
  if (element == nullptr || element->type != XML_ELEMENT_NODE) return false;
  if (ns == nullptr) {
    element->ns = nullptr;
    return true;
  }
  // The element is passed as top too, so any new declaration lands on the element itself.
  xmlNs* usable = InScopeEquivalent(element, element, ns);
  if (usable == nullptr) return false;
  element->ns = usable;
  return true;
}
