#pragma once

#include <wx/string.h>

#include "xml/XmlTreeBaseNode.h"

struct _xmlElement;
class XmlTreeAttrDecl;
class XmlTreeDTD;
class XmlTreeElemContent;

// Counted wrapper of an element declaration of a DTD. A declaration belongs to its
// DTD, which frees it; its wrapper keeps the DTD (and the DTD's document) alive.
// Element types: 1 EMPTY, 2 ANY, 3 mixed, 4 element content.
//
// GUI thread only.
class XmlTreeElemDecl : public XmlTreeBaseNode {
 public:
  XmlTreeElemDecl() = default;
  // Refers to the declaration (+1); anything but an element declaration of a DTD
  // gives an empty wrapper.
  explicit XmlTreeElemDecl(_xmlElement* declaration);
  XmlTreeElemDecl(const XmlTreeElemDecl& other);
  XmlTreeElemDecl& operator=(const XmlTreeElemDecl& other);
  ~XmlTreeElemDecl() override;

  void Copy(const XmlTreeElemDecl& other);

  // Lets go of the declaration held, then declares the element in the DTD with a
  // copy of the content model (EMPTY and ANY take none, the others one whose
  // choices and sequences have both branches). False, and the wrapper empty, when
  // the element is declared there already or the declaration could not be written.
  bool Create(const XmlTreeDTD& dtd, const wxString& name, int type, const XmlTreeElemContent& content);
  // Both empty: true; one empty: false; else the element types, content models,
  // attribute lists (the same objects) and names.
  bool IsEqual(const XmlTreeElemDecl& other) const;
  XmlTreeDTD GetParent() const;
  // The first attribute declared for the element.
  XmlTreeAttrDecl GetAttributes() const;

 private:
  _xmlElement* Declaration() const;

  wxDECLARE_DYNAMIC_CLASS(XmlTreeElemDecl);
};

extern const XmlTreeElemDecl XmlTreeEmptyElemDecl;
