#pragma once

#include <wx/string.h>

struct _xmlDoc;
struct _xmlNode;
struct _xmlNs;

// Links and unlinks nodes for the layer (internal to the layer).
//
// libxml2's own add calls merge a text node into a neighbouring text node and free
// the node they were given, and they leave a node that is linked elsewhere in its
// old place too; both would leave wrappers pointing at freed or shared memory. The
// layer links with these routines instead: a node is first taken out of where it
// was, moved to the target's document, linked by its pointers (adjacent texts stay
// separate nodes, which save the same), and its namespaces are made to point at
// declarations in scope at the new place.
class XmlTreeLinker {
 public:
  // Element, text, CDATA, entity reference, processing instruction or comment.
  static bool IsTreeNode(const _xmlNode* node);
  // Appends child as the last child of the element parent.
  static bool AppendChild(_xmlNode* parent, _xmlNode* child);
  static bool InsertAfter(_xmlNode* reference, _xmlNode* node);
  static bool InsertBefore(_xmlNode* reference, _xmlNode* node);
  // Puts replacement where node is; node is left outside any tree.
  static bool Replace(_xmlNode* node, _xmlNode* replacement);
  // Makes the element the document's root; the old root is left outside any tree.
  static bool SetRoot(_xmlDoc* doc, _xmlNode* root);
  // Appends node as the document's last child (a second root element is refused).
  static bool AppendToDocument(_xmlDoc* doc, _xmlNode* node);
  // Takes node out of its tree; it keeps its document.
  static void Unlink(_xmlNode* node);
  // Appends a literal text node (every character kept: a save refuses one XML forbids). Null when nothing
  // was added (empty text, or parent not an element).
  static _xmlNode* AppendText(_xmlNode* parent, const wxString& text);
  // Gives node the namespace, declared or found in scope at node; null clears it.
  static bool UseNamespace(_xmlNode* element, _xmlNs* ns);
  // Whether the declaration is in scope at the element (on it or an ancestor).
  static bool InScope(const _xmlNs* ns, const _xmlNode* element);
  // Points the entity reference at the document's entity of its name (none when
  // the document has no such entity).
  static void PointEntityReference(_xmlNode* reference, _xmlDoc* doc);
  // Moves a list of nodes and everything below them to the document (none: to no
  // document), pointing their entity references at that document's entities.
  static void MoveToDocument(_xmlNode* list, _xmlDoc* doc);

 private:
  static bool InsertBefore(_xmlNode* reference, _xmlNode* node, const _xmlNode* replacing);
};
