#pragma once

#include "xml/XmlTreeWrapper.h"

struct _xmlNode;

// Counted wrapper of one node of a tree (element, text, CDATA section, entity
// reference, processing instruction or comment), seen only as a node with
// siblings and children. Walks never hand out DTDs, declarations or the entity
// behind a reference: such results are the empty base node.
class XmlTreeBaseNode : public XmlTreeWrapper {
 public:
  XmlTreeBaseNode() = default;
  // Refers to the node (+1); a pointer to anything but a tree node gives an empty wrapper.
  explicit XmlTreeBaseNode(_xmlNode* node);
  XmlTreeBaseNode(const XmlTreeBaseNode& other);
  XmlTreeBaseNode& operator=(const XmlTreeBaseNode& other);
  ~XmlTreeBaseNode() override;

  // The assignment: refers to the other's node first, then lets go of its own, so
  // assigning a wrapper to itself keeps the node.
  void Copy(const XmlTreeBaseNode& other);
  // One more count, for a pointer placed into the wrapper by hand.
  void AddWrapperRef();

  XmlTreeBaseNode GetNext() const;
  XmlTreeBaseNode GetChildren() const;
  // Links an unlinked node right after this one (never truncates the sibling list).
  // An empty argument changes nothing. True when linked.
  bool SetNext(const XmlTreeBaseNode& node);
  // Makes an unlinked node the only child of this element when it has none.
  bool SetChildren(const XmlTreeBaseNode& node);
  bool HasSamePointer(const XmlTreeBaseNode& other) const;

  void** GetWrapperCountPtr() const override;
  bool IsUnlinked() const override;
  bool IsNonEmpty() const override;

  _xmlNode* GetNodePtr() const { return m_node; }

 protected:
  bool FreeObject() override;
  void SetEmpty() override;
  // Refers to node, which the caller has checked (+1), after letting go of the old one.
  void Refer(_xmlNode* node);

 private:
  _xmlNode* m_node = nullptr;

  wxDECLARE_DYNAMIC_CLASS(XmlTreeBaseNode);
};

extern const XmlTreeBaseNode XmlTreeEmptyBaseNode;
