#pragma once

#include <wx/string.h>

#include <functional>

#include "xml/XmlTreeBaseNode.h"

class XmlTreeDocument;
class XmlTreeNamespace;
class XmlTreeProperty;

// Counted wrapper of a tree node: element (type 1), text (3), CDATA section (4),
// entity reference (5), processing instruction (7) or comment (8). Building,
// walking, searching and comparing. Element names compare ignoring ASCII case,
// everything else exactly. Results are new wrappers holding one count each; an
// empty result is the empty node.
//
// Every text the layer writes keeps its characters (a save refuses one XML 1.0 forbids,
// naming the text), and no builder writes what would make the saved file fail to load: a name that is not an XML
// name, a comment holding "--", an instruction holding "?>", a CDATA section
// holding "]]>" give the empty node instead. Linking operations return false and
// change nothing when refused (a cycle, a second root, a parent that is not an
// element). Nodes moved between documents take their namespaces along.
//
// GUI thread only.
class XmlTreeNode : public XmlTreeBaseNode {
 public:
  XmlTreeNode() = default;
  explicit XmlTreeNode(_xmlNode* node);
  XmlTreeNode(const XmlTreeNode& other);
  XmlTreeNode& operator=(const XmlTreeNode& other);
  ~XmlTreeNode() override;

  void Copy(const XmlTreeNode& other);

  // Reading.
  wxString GetName() const;
  // Text, CDATA, comment or instruction data; "" for elements and entity references.
  wxString GetContent() const;
  XmlTreeNode GetNext() const;
  XmlTreeNode GetChildren() const;
  // The parent element; empty for a root element.
  XmlTreeNode GetParent() const;
  XmlTreeDocument GetDocument() const;
  XmlTreeProperty GetProperties() const;
  XmlTreeNamespace GetNamespace() const;
  XmlTreeNamespace GetDeclaredNamespace() const;
  bool HasProperty(const wxString& name) const;
  bool GetPropertyValue(const wxString& name, wxString* value) const;
  // The same, the name compared ignoring ASCII letter case (as element names are): the
  // first attribute of that name.
  bool GetPropertyValueIgnoringCase(const wxString& name, wxString* value) const;
  wxString GetPropertyValueOr(const wxString& name, const wxString& defaultValue) const;

  // Building. Each lets go of the node held first and refers to the node made
  // (empty when nothing could be made).
  void Build(int type, const XmlTreeNode& parent, const XmlTreeDocument& document, const XmlTreeNamespace& ns,
             const wxString& name, const wxString& content, const XmlTreeProperty& property, const XmlTreeNode& next,
             const XmlTreeNode& previous, const XmlTreeNode& children);
  void CreateRootElement(const XmlTreeDocument& document, const wxString& name, const XmlTreeNamespace& ns,
                         const XmlTreeProperty& property);
  void CreateChild(int type, const XmlTreeNode& parent, const wxString& name, const wxString& content,
                   const XmlTreeNamespace& ns, const XmlTreeProperty& property, const XmlTreeNode& next);
  void CreateUnlinked(int type, const XmlTreeDocument& document, const wxString& name, const wxString& content,
                      const XmlTreeNamespace& ns, const XmlTreeProperty& property);
  XmlTreeNode AddElementChild(const wxString& name) const;
  XmlTreeNode AddTextChild(const wxString& name, const wxString& content) const;
  XmlTreeNode AddCommentChild(const wxString& content) const;
  XmlTreeNode AddCDataChild(const wxString& content) const;
  XmlTreeNode AddPIChild(const wxString& name, const wxString& content) const;
  XmlTreeNode AddLineBreaks(int count) const;
  // Sets the attribute: an existing attribute of that name takes the new value.
  XmlTreeProperty AddProperty(const wxString& name, const wxString& value) const;
  XmlTreeNamespace AddNamespace(const wxString& prefix, const wxString& uri) const;
  bool SetProperty(const XmlTreeProperty& property) const;
  // Links an unlinked attribute as the first of an element that has none.
  bool SetProperties(const XmlTreeProperty& property) const;
  // Appends child as the last child, taking it out of wherever it was. The child's
  // elements that have no namespace take this element's namespace (or, when it has
  // none, the first it declares).
  bool AddChild(const XmlTreeNode& child) const;
  bool AddPrevSibling(const XmlTreeNode& node) const;
  bool AddNextSibling(const XmlTreeNode& node) const;
  bool SetNamespaceRecursively(const XmlTreeNamespace& ns) const;

  // An unlinked copy of this node and everything below it, made for the document
  // (empty document: for none), with its namespaces declared on the copy.
  XmlTreeNode DeepCopy(const XmlTreeDocument& into) const;

  // Calls visit(element) for every element below this one (not this one), in document
  // order, one wrapper at a time; where visit returns false, the elements inside the one
  // it was given are passed over. The tree must not change during the walk. For reading a
  // large tree once: other nodes cost nothing.
  void ForEachElementBelow(const std::function<bool(const XmlTreeNode& element)>& visit) const;

  // Searching, comparing, changing.
  XmlTreeNode FindChild(const wxString& name, const wxString& content, int skip, bool compareNamespaces,
                        bool recursive) const;
  XmlTreeNode FindMatchingChild(const XmlTreeNode& pattern, int skip, bool compareNamespaces, bool recursive) const;
  XmlTreeNode FindChildByName(const wxString& name, int skip) const;
  bool IsEqual(const XmlTreeNode& other) const;
  bool IsEqualWithNamespace(const XmlTreeNode& other) const;
  bool IsSame(const XmlTreeNode& other) const;
  void UpperCaseNames() const;
  void LowerCaseNames() const;
  XmlTreeNode Replace(const XmlTreeNode& node);
  XmlTreeNode WrapInNewElement(const wxString& name, const wxString& content, const XmlTreeNamespace& ns,
                               const XmlTreeProperty& property);

 private:
  void Adopt(_xmlNode* made);

  wxDECLARE_DYNAMIC_CLASS(XmlTreeNode);
};

extern const XmlTreeNode XmlTreeEmptyNode;
