#pragma once

#include <vector>

struct _xmlDoc;
struct _xmlDtd;
struct _xmlNode;
struct _xmlAttr;
struct _xmlNs;

// The layer's one place that frees libxml2 objects (internal to the layer).
//
// Rule: a tree is freed only when no wrapper refers to anything in it. A tree's top
// is a document, a node with no parent, or a DTD that is no document's internal or
// external subset; a subset and its declarations belong to the document's tree.
// Walking a tree covers its nodes, their attributes and namespace declarations,
// the document's subsets and their declarations, but never the entity behind an
// entity reference. Declarations are never freed on their own: their DTD owns them.
// A node outside any tree that was made for a document keeps that document alive
// (libxml2 reads the document when it frees the node). Tops that could not be
// freed yet are kept in a pending set and looked at again whenever a count reaches
// 0 or a node moves.
//
// GUI thread only, like every wrapper.
class XmlTreeLifetime {
 public:
  // A wrapper's count on the object reached 0. True when the object was freed.
  static bool ReleasedDocument(_xmlDoc* doc);
  static bool ReleasedNode(_xmlNode* node);
  static bool ReleasedProperty(_xmlAttr* property);
  static bool ReleasedNamespace(_xmlNs* ns);
  static bool ReleasedDtd(_xmlDtd* dtd);

  // A node made outside any tree that a wrapper is about to hold.
  static void MadeLoose(_xmlNode* node);
  // A namespace made outside any node; only these are ever freed on their own.
  static void MadeLooseNamespace(_xmlNs* ns);
  // A node (or DTD) just taken out of its tree: freed now unless something refers
  // into it. A DTD must no longer point at the document it left.
  static void Detached(_xmlNode* node);
  // A node (or DTD) just linked into a tree.
  static void Linked(_xmlNode* node);
  // The parentless nodes made for the document that are still outside its tree.
  static std::vector<_xmlNode*> LooseNodesOf(const _xmlDoc* doc);
  // Frees every waiting tree whose last reference has gone.
  static void Settle();

  // The document, parentless node or free-standing DTD at the top of the node's tree.
  static _xmlNode* TopOf(_xmlNode* node);
  // The document whose internal or external subset the DTD is; null when none.
  static _xmlDoc* OwnerOf(const _xmlDtd* dtd);
};
