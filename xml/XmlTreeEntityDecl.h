#pragma once

#include <wx/string.h>

#include "xml/XmlTreeBaseNode.h"

struct _xmlEntity;
class XmlTreeDTD;

// Counted wrapper of an entity declaration of a DTD. A declaration belongs to its
// DTD, which frees it; its wrapper keeps the DTD (and the DTD's document) alive.
// Entity types: 1 internal general, 2 external parsed, 3 external unparsed (the
// content names its notation), 4 internal parameter, 5 external parameter.
//
// GUI thread only.
class XmlTreeEntityDecl : public XmlTreeBaseNode {
 public:
  XmlTreeEntityDecl() = default;
  // Refers to the declaration (+1); anything but an entity declaration of a DTD
  // gives an empty wrapper.
  explicit XmlTreeEntityDecl(_xmlEntity* declaration);
  XmlTreeEntityDecl(const XmlTreeEntityDecl& other);
  XmlTreeEntityDecl& operator=(const XmlTreeEntityDecl& other);
  ~XmlTreeEntityDecl() override;

  void Copy(const XmlTreeEntityDecl& other);

  // Lets go of the declaration held, then declares the entity in the DTD. An
  // internal entity's content may use entity and character references ("&" only
  // as their start); an external one needs a system identifier. The five
  // predefined entities are not declared again. False, and the wrapper empty, when
  // the entity is declared there already or could not be written.
  bool Create(const XmlTreeDTD& dtd, const wxString& name, int type, const wxString& publicId, const wxString& systemId,
              const wxString& content);
  // Both empty: true; one empty: false; else the entity types, names and system
  // identifiers.
  bool IsEqual(const XmlTreeEntityDecl& other) const;
  XmlTreeDTD GetParent() const;

 private:
  _xmlEntity* Declaration() const;

  wxDECLARE_DYNAMIC_CLASS(XmlTreeEntityDecl);
};

extern const XmlTreeEntityDecl XmlTreeEmptyEntityDecl;
