#include "xml/XmlTreeLifetime.h"

#include <libxml/tree.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// Tops whose own count is 0 but which something still keeps: a reference inside,
// or a loose node made for the document.
std::set<xmlNode*>& Pending() {
  static std::set<xmlNode*>* pending = new std::set<xmlNode*>();  // outlives every static wrapper
  return *pending;
}

// Parentless nodes made or taken out by the layer that belong to a document.
std::set<xmlNode*>& LooseNodes() {
  static std::set<xmlNode*>* loose = new std::set<xmlNode*>();
  return *loose;
}

std::set<xmlNs*>& LooseNamespaces() {
  static std::set<xmlNs*>* loose = new std::set<xmlNs*>();
  return *loose;
}

bool IsDocument(const xmlNode* node) { return node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE; }

bool HasCount(const void* privateSlot) { return privateSlot != nullptr; }

// Children worth walking: those of documents and elements. DTDs and the entities
// behind entity references are not nodes of the tree and are left alone.
bool Descends(const xmlNode* node) { return node->type == XML_ELEMENT_NODE || IsDocument(node); }

// Visits every node of the tree below (and including) top, in document order.
template <class Visit>
void ForEachNode(xmlNode* top, Visit visit) {
  xmlNode* current = top;
  while (current != nullptr) {
    visit(current);
    if (Descends(current) && current->children != nullptr) {
      current = current->children;
      continue;
    }
    while (current != top && current->next == nullptr) current = current->parent;
    if (current == top) break;
    current = current->next;
  }
}

// The DTD itself or one of its declarations (or comments) has a wrapper.
bool DtdIsReferenced(const xmlDtd* dtd) {
  if (dtd == nullptr) return false;
  if (HasCount(dtd->_private)) return true;
  for (const xmlNode* child = dtd->children; child != nullptr; child = child->next)
    if (HasCount(child->_private)) return true;
  return false;
}

bool TreeIsReferenced(xmlNode* top) {
  if (top->type == XML_ATTRIBUTE_NODE) return HasCount(top->_private);
  if (top->type == XML_DTD_NODE) return DtdIsReferenced(reinterpret_cast<xmlDtd*>(top));
  if (IsDocument(top)) {
    const xmlDoc* doc = reinterpret_cast<xmlDoc*>(top);
    if (DtdIsReferenced(doc->intSubset) || DtdIsReferenced(doc->extSubset)) return true;
  }
  bool referenced = false;
  ForEachNode(top, [&](xmlNode* node) {
    if (referenced) return;
    if (HasCount(node->_private)) referenced = true;
    if (node->type == XML_ELEMENT_NODE) {
      for (xmlAttr* a = node->properties; a != nullptr && !referenced; a = a->next)
        if (HasCount(a->_private)) referenced = true;
      for (xmlNs* ns = node->nsDef; ns != nullptr && !referenced; ns = ns->next)
        if (HasCount(ns->_private)) referenced = true;
    } else if (IsDocument(node)) {
      for (xmlNs* ns = reinterpret_cast<xmlDoc*>(node)->oldNs; ns != nullptr && !referenced; ns = ns->next)
        if (HasCount(ns->_private)) referenced = true;
    }
  });
  return referenced;
}

bool KeptByLooseNode(xmlDoc* doc) {
  auto& loose = LooseNodes();
  for (auto it = loose.begin(); it != loose.end();) {
    if ((*it)->parent != nullptr) {  // linked since: its tree decides now
      it = loose.erase(it);
      continue;
    }
    if ((*it)->doc == doc) return true;
    ++it;
  }
  return false;
}

void ForgetTree(xmlNode* top) {
  auto& pending = Pending();
  auto& loose = LooseNodes();
  pending.erase(top);
  loose.erase(top);
  if (IsDocument(top)) {  // its subsets go with it
    const xmlDoc* doc = reinterpret_cast<xmlDoc*>(top);
    pending.erase(reinterpret_cast<xmlNode*>(doc->intSubset));
    pending.erase(reinterpret_cast<xmlNode*>(doc->extSubset));
  }
  if (pending.empty() && loose.empty()) return;
  if (top->type == XML_ATTRIBUTE_NODE || top->type == XML_DTD_NODE) return;
  ForEachNode(top, [&](xmlNode* node) {
    pending.erase(node);
    loose.erase(node);
  });
}

bool IsFreeableTop(const xmlNode* top) {
  switch (top->type) {
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
    case XML_DTD_NODE: return true;
    default:  // declarations belong to their DTD
      return false;
  }
}

// Frees the tree under top when nothing refers into it. True when freed.
bool TryFree(xmlNode* top) {
  if (HasCount(top->_private)) return false;  // its own wrapper's release will come back here
  if (!IsFreeableTop(top)) return false;
  if (TreeIsReferenced(top) || (IsDocument(top) && KeptByLooseNode(reinterpret_cast<xmlDoc*>(top)))) {
    Pending().insert(top);
    return false;
  }
  ForgetTree(top);
  if (IsDocument(top)) {
    xmlFreeDoc(reinterpret_cast<xmlDoc*>(top));
  } else if (top->type == XML_ATTRIBUTE_NODE) {
    xmlFreeProp(reinterpret_cast<xmlAttr*>(top));
  } else if (top->type == XML_DTD_NODE) {
    xmlFreeDtd(reinterpret_cast<xmlDtd*>(top));
  } else {
    xmlFreeNode(top);
  }
  return true;
}

}  // namespace

xmlNode* XmlTreeLifetime::TopOf(xmlNode* node) {
  while (node->parent != nullptr) {
    node = node->parent;
    if (IsDocument(node)) break;
  }
  // An external subset has no parent, yet the document frees it.
  if (node->type == XML_DTD_NODE) {
    if (xmlDoc* owner = OwnerOf(reinterpret_cast<xmlDtd*>(node))) return reinterpret_cast<xmlNode*>(owner);
  }
  return node;
}

xmlDoc* XmlTreeLifetime::OwnerOf(const xmlDtd* dtd) {
  if (dtd == nullptr || dtd->doc == nullptr) return nullptr;
  xmlDoc* doc = dtd->doc;
  return doc->intSubset == dtd || doc->extSubset == dtd ? doc : nullptr;
}

void XmlTreeLifetime::Settle() {
  auto& pending = Pending();
  bool progress = true;
  while (progress && !pending.empty()) {
    progress = false;
    const std::vector<xmlNode*> tops(pending.begin(), pending.end());
    for (xmlNode* top : tops) {
      if (pending.count(top) == 0) continue;  // freed with an earlier tree
      pending.erase(top);
      if (TopOf(top) != top) continue;  // linked since: no longer a top
      if (TryFree(top)) progress = true;
    }
  }
}

bool XmlTreeLifetime::ReleasedDocument(xmlDoc* doc) {
  const bool freed = TryFree(reinterpret_cast<xmlNode*>(doc));
  Settle();
  return freed;
}

bool XmlTreeLifetime::ReleasedNode(xmlNode* node) {
  const bool freed = TryFree(TopOf(node));
  Settle();
  return freed;
}

bool XmlTreeLifetime::ReleasedProperty(xmlAttr* property) {
  xmlNode* top = property->parent == nullptr ? reinterpret_cast<xmlNode*>(property) : TopOf(property->parent);
  const bool freed = TryFree(top);
  Settle();
  return freed;
}

bool XmlTreeLifetime::ReleasedDtd(xmlDtd* dtd) {
  const bool freed = TryFree(TopOf(reinterpret_cast<xmlNode*>(dtd)));
  Settle();
  return freed;
}

bool XmlTreeLifetime::ReleasedNamespace(xmlNs* ns) {
  auto& loose = LooseNamespaces();
  if (loose.count(ns) != 0) {
    loose.erase(ns);
    xmlFreeNs(ns);
    return true;
  }
  // A declaration inside some tree: that tree may have been waiting for it.
  Settle();
  return false;
}

void XmlTreeLifetime::MadeLoose(xmlNode* node) {
  if (node != nullptr && node->parent == nullptr && node->doc != nullptr) LooseNodes().insert(node);
}

void XmlTreeLifetime::MadeLooseNamespace(xmlNs* ns) {
  if (ns != nullptr) LooseNamespaces().insert(ns);
}

void XmlTreeLifetime::Detached(xmlNode* node) {
  if (node == nullptr || node->parent != nullptr) return;
  if (node->doc != nullptr) LooseNodes().insert(node);
  TryFree(node);
  Settle();
}

void XmlTreeLifetime::Linked(xmlNode* node) {
  LooseNodes().erase(node);
  Pending().erase(node);
  Settle();
}

std::vector<xmlNode*> XmlTreeLifetime::LooseNodesOf(const xmlDoc* doc) {
  std::vector<xmlNode*> nodes;
  for (xmlNode* node : LooseNodes())
    if (node->parent == nullptr && node->doc == doc) nodes.push_back(node);
  return nodes;
}
