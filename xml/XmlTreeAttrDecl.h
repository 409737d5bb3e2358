#pragma once

#include <wx/string.h>

#include "xml/XmlTreeBaseNode.h"

struct _xmlAttribute;
class XmlTreeDTD;
class XmlTreeEnumeration;
class XmlTreeNamespace;

// Counted wrapper of an attribute declaration of a DTD. A declaration belongs to
// its DTD, which frees it; its wrapper keeps the DTD (and the DTD's document) alive.
// Attribute types: 1 CDATA, 2 ID, 3 IDREF, 4 IDREFS, 5 ENTITY, 6 ENTITIES,
// 7 NMTOKEN, 8 NMTOKENS, 9 enumeration, 10 NOTATION; default types: 1 a value,
// 2 #REQUIRED, 3 #IMPLIED, 4 #FIXED value.
//
// GUI thread only.
class XmlTreeAttrDecl : public XmlTreeBaseNode {
 public:
  XmlTreeAttrDecl() = default;
  // Refers to the declaration (+1); anything but an attribute declaration of a DTD
  // gives an empty wrapper.
  explicit XmlTreeAttrDecl(_xmlAttribute* declaration);
  XmlTreeAttrDecl(const XmlTreeAttrDecl& other);
  XmlTreeAttrDecl& operator=(const XmlTreeAttrDecl& other);
  ~XmlTreeAttrDecl() override;

  void Copy(const XmlTreeAttrDecl& other);

  // Lets go of the declaration held, then declares the attribute of the element in
  // the DTD, with the namespace's prefix (none for an empty namespace) and a copy
  // of the enumeration's values, so the caller's enumeration stays its own. A
  // default value goes with default types 1 and 4 only and must suit the type;
  // enumerated and notation types need values. False, and the wrapper empty, when
  // the attribute is declared there already or could not be written.
  bool Create(const XmlTreeDTD& dtd, const wxString& element, const wxString& name, const XmlTreeNamespace& ns,
              int type, int defaultType, const wxString& defaultValue, const XmlTreeEnumeration& enumeration);
  // Both empty: true; one empty: false; else the attribute types, default types,
  // names, prefixes, element names and value lists (the same objects).
  bool IsEqual(const XmlTreeAttrDecl& other) const;
  XmlTreeDTD GetParent() const;

 private:
  _xmlAttribute* Declaration() const;

  wxDECLARE_DYNAMIC_CLASS(XmlTreeAttrDecl);
};

extern const XmlTreeAttrDecl XmlTreeEmptyAttrDecl;
