#pragma once

#include <wx/string.h>

#include "xml/XmlTreeWrapper.h"

struct _xmlDtd;
class wxInputStream;
class wxOutputStream;
class XmlTreeDocument;
class XmlTreeElemContent;
class XmlTreeEnumeration;
class XmlTreeNamespace;

// Counted wrapper of a document type definition: made for a document or on its
// own, loaded from a file of declarations, saved as one, compared, and given
// element, attribute and entity declarations.
//
// Ownership: a DTD that is a document's internal or external subset belongs to
// that document's tree and is freed with it; the document lives while any wrapper
// of the DTD or of one of its declarations does. A DTD of no document is freed
// when the last wrapper of it and of its declarations lets go.
//
// A DTD is public when it has both a public and a system identifier, system when
// it has a system identifier only. Nothing is taken in that would make a saved
// file fail to load: a name that is not an XML name, a public identifier with
// characters it may not hold, a system identifier holding both kinds of quote.
// Such calls answer false and change nothing. The layer says nothing: results
// are booleans (or -1), parser messages are appended to the caller's text.
//
// GUI thread only.
class XmlTreeDTD : public XmlTreeWrapper {
 public:
  XmlTreeDTD() = default;
  explicit XmlTreeDTD(_xmlDtd* dtd);
  XmlTreeDTD(const XmlTreeDTD& other);
  XmlTreeDTD& operator=(const XmlTreeDTD& other);
  ~XmlTreeDTD() override;

  void Copy(const XmlTreeDTD& other);
  void AddWrapperRef();

  // Lets go of the DTD held and makes a new one. For a document without an
  // external subset it becomes that subset; otherwise (an empty document, or one
  // that has an external subset already) it belongs to no document until linked.
  // Empty identifiers mean none.
  bool Create(const XmlTreeDocument& document, const wxString& name, const wxString& publicId,
              const wxString& systemId);
  // A name, and declarations or an identifier.
  bool IsOk() const;
  bool IsPublic() const;
  bool IsSystem() const;
  wxString GetName() const;
  // The public identifier of a public DTD, "" otherwise.
  wxString GetExternalID() const;
  // The system identifier of a system DTD, "" otherwise (a public DTD included).
  wxString GetSystemID() const;
  bool SetName(const wxString& name);
  // An empty identifier removes it.
  bool SetExternalID(const wxString& id);
  bool SetSystemID(const wxString& id);
  // Both empty: true; one empty: false; else name, GetSystemID and GetExternalID equal.
  bool IsEqual(const XmlTreeDTD& other) const;

  // False, *errors untouched, when path is not an existing file or cannot be opened.
  bool LoadFile(const wxString& path, wxString* errors);
  // Parses a file of declarations. On success the new DTD takes the place of the
  // one held (its name, identifiers and place in a document) and the old one is
  // let go of; on failure the DTD held stays as it was. "Invalid size" for an empty
  // stream; parser messages are appended to *errors. External parameter entities
  // are read from local files only, never from the network. A DTD loaded into an
  // empty wrapper is named "none" and has no identifiers.
  bool LoadStream(wxInputStream& stream, wxString* errors);
  // Loads the file named by the system identifier of a system DTD; any other:
  // false, *errors "PUBLIC DTD loading not supported.".
  bool LoadExternal(wxString* errors);
  // Writes the declarations alone (no DOCTYPE around them); flags bit 0 writes the
  // platform's line ends. SaveFile replaces the file only once every byte is written.
  bool SaveFile(const wxString& path, int flags) const;
  // Bytes written, or -1 for an empty wrapper or a write that fell short.
  int SaveStream(wxOutputStream& stream, int flags) const;

  // Declarations made and linked into this DTD (see each declaration's Create).
  bool AddElemDecl(const wxString& name, int type, const XmlTreeElemContent& content);
  bool AddAttrDecl(const wxString& element, const wxString& name, const XmlTreeNamespace& ns, int type, int defaultType,
                   const wxString& defaultValue, const XmlTreeEnumeration& enumeration);
  bool AddEntityDecl(const wxString& name, int type, const wxString& publicId, const wxString& systemId,
                     const wxString& content);

  void** GetWrapperCountPtr() const override;
  // No document holds it as a subset.
  bool IsUnlinked() const override;
  bool IsNonEmpty() const override;

  _xmlDtd* GetDtdPtr() const { return m_dtd; }

 protected:
  bool FreeObject() override;
  void SetEmpty() override;

 private:
  void Refer(_xmlDtd* dtd);

  _xmlDtd* m_dtd = nullptr;

  wxDECLARE_DYNAMIC_CLASS(XmlTreeDTD);
};

extern const XmlTreeDTD XmlTreeEmptyDTD;
