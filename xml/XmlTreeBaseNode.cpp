/*
 * Keeps a counted reference to one libxml2 tree node, the count living in the node's _private
 * field. Construction and copying add to it, Refer counts the new node before letting go of the
 * old, and the destructor goes through DestroyIfUnlinked. FreeObject clears the pointer and hands
 * the node to XmlTreeLifetime::ReleasedNode. Walks skip, and the constructor refuses, anything
 * XmlTreeLinker::IsTreeNode rejects.
 */
#include "xml/XmlTreeBaseNode.h"

#include <libxml/tree.h>

#include "xml/XmlTreeLifetime.h"
#include "xml/XmlTreeLinker.h"

wxIMPLEMENT_DYNAMIC_CLASS(XmlTreeBaseNode, XmlTreeWrapper);

XmlTreeBaseNode::XmlTreeBaseNode(xmlNode* node) {
  if (XmlTreeLinker::IsTreeNode(node)) {
    m_node = node;
    AddCount(GetWrapperCountPtr());
  }
}

XmlTreeBaseNode::XmlTreeBaseNode(const XmlTreeBaseNode& other) : XmlTreeWrapper(other), m_node(other.m_node) {
  AddCount(GetWrapperCountPtr());
}

XmlTreeBaseNode& XmlTreeBaseNode::operator=(const XmlTreeBaseNode& other) {
  if (this != &other) Copy(other);
  return *this;
}

XmlTreeBaseNode::~XmlTreeBaseNode() { DestroyIfUnlinked(); }

void XmlTreeBaseNode::Copy(const XmlTreeBaseNode& other) { Refer(other.m_node); }

// Counting first means referring to the node already held never lets its count reach zero in
// between.
void XmlTreeBaseNode::Refer(xmlNode* node) {
  if (node != nullptr) AddCount(&node->_private);
  DestroyIfUnlinked();
  m_node = node;
}

void XmlTreeBaseNode::AddWrapperRef() { AddCount(GetWrapperCountPtr()); }

XmlTreeBaseNode XmlTreeBaseNode::GetNext() const {
  if (m_node == nullptr) return XmlTreeEmptyBaseNode;
  // Siblings that are not tree nodes are stepped over; when none is left the result is an empty
  // wrapper.
  xmlNode* next = m_node->next;
  while (next != nullptr && !XmlTreeLinker::IsTreeNode(next)) next = next->next;
  return XmlTreeBaseNode(next);
}

XmlTreeBaseNode XmlTreeBaseNode::GetChildren() const {
  if (m_node == nullptr) return XmlTreeEmptyBaseNode;
  // Only elements are walked into; any other node gives an empty wrapper.
  if (m_node->type != XML_ELEMENT_NODE) return XmlTreeBaseNode();
  xmlNode* child = m_node->children;
  while (child != nullptr && !XmlTreeLinker::IsTreeNode(child)) child = child->next;
  return XmlTreeBaseNode(child);
}

bool XmlTreeBaseNode::SetNext(const XmlTreeBaseNode& node) {
  // Only an unlinked node, one with no parent and no siblings, is linked.
  if (m_node == nullptr || node.m_node == nullptr || !node.IsUnlinked()) return false;
  return XmlTreeLinker::InsertAfter(m_node, node.m_node);
}

bool XmlTreeBaseNode::SetChildren(const XmlTreeBaseNode& node) {
  if (m_node == nullptr || node.m_node == nullptr || !node.IsUnlinked()) return false;
  if (m_node->type != XML_ELEMENT_NODE || m_node->children != nullptr) return false;
  return XmlTreeLinker::AppendChild(m_node, node.m_node);
}

bool XmlTreeBaseNode::HasSamePointer(const XmlTreeBaseNode& other) const { return m_node == other.m_node; }

void** XmlTreeBaseNode::GetWrapperCountPtr() const { return m_node == nullptr ? nullptr : &m_node->_private; }

bool XmlTreeBaseNode::IsUnlinked() const {
  // An empty wrapper counts as unlinked.
  return m_node == nullptr || (m_node->parent == nullptr && m_node->prev == nullptr && m_node->next == nullptr);
}

bool XmlTreeBaseNode::IsNonEmpty() const { return m_node != nullptr; }

bool XmlTreeBaseNode::FreeObject() {
  xmlNode* node = m_node;
  SetEmpty();
  return XmlTreeLifetime::ReleasedNode(node);
}

void XmlTreeBaseNode::SetEmpty() { m_node = nullptr; }
