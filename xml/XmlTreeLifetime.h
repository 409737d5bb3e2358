#pragma once

struct _xmlDoc;
struct _xmlNode;
struct _xmlAttr;
struct _xmlNs;

// The layer's one place that frees libxml2 objects (internal to the layer).
//
// Rule: a tree is freed only when no wrapper refers to anything in it. A tree's top
// is a document or a node with no parent; walking it covers its nodes, their
// attributes and namespace declarations, but never enters a DTD or the entity
// behind an entity reference. A node outside any tree that was made for a document
// keeps that document alive (libxml2 reads the document when it frees the node).
// Tops that could not be freed yet are kept in a pending set and looked at again
// whenever a count reaches 0 or a node moves.
//
// GUI thread only, like every wrapper.
class XmlTreeLifetime {
 public:
  // A wrapper's count on the object reached 0. True when the object was freed.
  static bool ReleasedDocument(_xmlDoc* doc);
  static bool ReleasedNode(_xmlNode* node);
  static bool ReleasedProperty(_xmlAttr* property);
  static bool ReleasedNamespace(_xmlNs* ns);

  // A node made outside any tree that a wrapper is about to hold.
  static void MadeLoose(_xmlNode* node);
  // A namespace made outside any node; only these are ever freed on their own.
  static void MadeLooseNamespace(_xmlNs* ns);
  // A node just taken out of its tree: freed now unless something refers into it.
  static void Detached(_xmlNode* node);
  // A node just linked into a tree.
  static void Linked(_xmlNode* node);
  // Frees every waiting tree whose last reference has gone.
  static void Settle();

  // The document or parentless node at the top of the node's tree.
  static _xmlNode* TopOf(_xmlNode* node);
};
