#pragma once

#include <wx/string.h>

#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeWrapper.h"

struct _xmlNs;

// Counted wrapper of a namespace (prefix and URI) with its owner: the element on
// which it was declared or found. The wrapper also holds a count on the owner, so
// the tree the declaration lives in stays alive while the wrapper does. A namespace
// made without an owner belongs to no tree and is freed with its last wrapper;
// it is never pointed to by a node (using it declares it on the node instead).
//
// GUI thread only.
class XmlTreeNamespace : public XmlTreeWrapper {
 public:
  XmlTreeNamespace() = default;
  XmlTreeNamespace(_xmlNs* ns, const XmlTreeNode& owner);
  XmlTreeNamespace(const XmlTreeNamespace& other);
  XmlTreeNamespace& operator=(const XmlTreeNamespace& other);
  ~XmlTreeNamespace() override;

  void Copy(const XmlTreeNamespace& other);
  void AddWrapperRef();

  // Declares the namespace on the owner element (or makes a loose one for an empty
  // owner). An empty prefix declares the default namespace. False, and the wrapper
  // empty, when the owner already declares that prefix or the declaration would
  // not be well-formed.
  bool Create(const wxString& prefix, const wxString& uri, const XmlTreeNode& owner);
  wxString GetPrefix() const;
  wxString GetURI() const;
  bool SetPrefix(const wxString& prefix);
  bool SetURI(const wxString& uri);
  bool IsEqual(const XmlTreeNamespace& other) const;

  void** GetWrapperCountPtr() const override;
  bool IsUnlinked() const override;
  bool IsNonEmpty() const override;

  _xmlNs* GetNamespacePtr() const { return m_ns; }

 protected:
  bool FreeObject() override;
  void SetEmpty() override;

 private:
  _xmlNs* m_ns = nullptr;
  XmlTreeNode m_owner;

  wxDECLARE_DYNAMIC_CLASS(XmlTreeNamespace);
};

extern const XmlTreeNamespace XmlTreeEmptyNamespace;
