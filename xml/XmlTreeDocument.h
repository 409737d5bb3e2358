#pragma once

#include <wx/string.h>

#include <string>

#include "xml/XmlTreeWrapper.h"

struct _xmlDoc;
class wxInputStream;
class wxOutputStream;
class XmlTreeDTD;
class XmlTreeNode;

// Counted wrapper of one XML document: create, load (recovery mode, parser messages
// collected as text), save, root element. The document is freed when its last
// wrapper, and the last wrapper of anything inside it, lets go.
//
// Saving: flags bit 0 writes the platform's line ends, bit 1 indents by `indent`
// spaces (1 to 31; otherwise libxml2's own indent). SaveFile writes a temporary
// file beside the target and renames it over the target only when every byte was
// written, so a failed save leaves the old file as it was. A document that a load
// would refuse (XmlLoadLimits.h: too many nodes or attributes, a text too long, a file
// too large) or could not read back as it stands (a character XML 1.0 cannot hold, which
// a text keeps as it was given) is never written: the save is refused before a byte is
// written, with the reason. The layer says nothing: results are booleans (or -1), no
// log messages or dialogs.
//
// Document type definitions: a document has at most one internal subset, which is
// written as its DOCTYPE, and may have an external subset it only validates
// against (the same DTD may be both). Linking a DTD takes it out of any other
// document, and the subset it replaces is freed unless something refers into it.
//
// GUI thread only: saves change libxml2's formatting defaults for their duration, loads
// its entity defaults.
class XmlTreeDocument : public XmlTreeWrapper {
 public:
  enum { kNativeLineEnds = 1, kIndent = 2 };

  XmlTreeDocument() = default;
  explicit XmlTreeDocument(_xmlDoc* doc);
  XmlTreeDocument(const XmlTreeDocument& other);
  XmlTreeDocument& operator=(const XmlTreeDocument& other);
  ~XmlTreeDocument() override;

  void Copy(const XmlTreeDocument& other);
  void AddWrapperRef();

  // Lets go of the document held and makes a new one; true only once it has a root,
  // so a fresh document gives false.
  bool Create(const wxString& version);
  bool IsOk() const;
  // False, *errors untouched and the document kept, when path is not an existing
  // file or cannot be opened.
  bool LoadFile(const wxString& path, wxString* errors);
  // LoadFile for a reader that must take a file whole or not at all: true only when the
  // parser had nothing to say. A file it had to repair (cut short, mismatched tags, an
  // entity loop, a forbidden character) holds only what the repair kept, so it is
  // refused like an unreadable one, *errors holding the parser's messages ("" when the
  // file could not be opened); so is a file LoadStream refuses, with the reason.
  bool LoadIntactFile(const wxString& path, wxString* errors);
  // *errors is replaced by the parser's messages ("" when it had none; "Invalid size"
  // for an empty stream). True when the parsed document has a root element. The
  // entities the document declares itself are read as the text they stand for; nothing
  // outside it is ever read, and a DTD outside the file is never loaded.
  //
  // Attributes the file's own DTD gives by default are in the tree, as XML says.
  //
  // Refused whole (false, no document held, *errors the reason, naming what and where): a
  // file that asks more of the program than XmlLoadLimits.h allows (checked before the
  // parse for its size, its start tags and the nodes and attributes it spells out, and
  // while it runs for everything else, before libxml2 expands a reference), and a file
  // that needs what is outside it: a DTD outside the file, a parameter entity outside it
  // that its DTD refers to, an outside entity (a path or a web address) it uses, or an
  // XInclude. An outside entity that nothing uses is no reason.
  bool LoadStream(wxInputStream& stream, wxString* errors);
  // False when nothing was saved; *refusal (when given) then says why a document that could
  // not be saved as it stands was refused, naming the limit, the number and the text, and is
  // "" when the write itself failed.
  bool SaveFile(const wxString& path, const wxString& encoding, int flags, int indent,
                wxString* refusal = nullptr) const;
  // Bytes written, or -1 when the document is empty, the encoding unknown, the document
  // refused as SaveFile refuses it (nothing written then), or any write fell short.
  int SaveStream(wxOutputStream& stream, const wxString& encoding, int flags, int indent) const;
  XmlTreeNode GetRoot() const;
  // Makes the element the root, taking it out of wherever it was (another document
  // included). The old root is freed unless something still refers into it.
  bool SetRoot(const XmlTreeNode& node);
  bool IsSame(const XmlTreeDocument& other) const;

  // The internal subset.
  XmlTreeDTD GetDtd() const;
  // Makes the DTD the internal subset: the first child of an HTML document,
  // otherwise right before the root element, or last. An empty DTD changes nothing.
  void LinkDtd(const XmlTreeDTD& dtd);
  // Make and link a DTD with the well-known name and identifiers.
  void UseMathML2Dtd();
  void UseXhtml1StrictDtd();
  void UseXhtml1TransitionalDtd();
  void UseXhtml1FramesetDtd();
  // Adds the instruction xml-stylesheet with type="text/xsl" and the href before
  // the document's first child. False for an href holding a double quote or "?>",
  // which would end the instruction's data early.
  bool AddXslStyleSheet(const wxString& href);
  // Validates against a subset: which 1 the internal one, 0 the external one, any
  // other the internal one when there is one, else the external one. False when
  // there is no such subset. Validation messages are appended to *errors.
  bool ValidateDtd(wxString* errors, int which) const;

  void** GetWrapperCountPtr() const override;
  bool IsUnlinked() const override;
  bool IsNonEmpty() const override;

  _xmlDoc* GetDocPtr() const { return m_doc; }

 protected:
  bool FreeObject() override;
  void SetEmpty() override;

 private:
  void Refer(_xmlDoc* doc);
  // The bytes of the file, once the document and their size pass the load limits.
  bool Serialize(std::string* bytes, const wxString& encoding, int flags, int indent, wxString* refusal) const;
  void UseDtd(const char* name, const char* publicId, const char* systemId);

  _xmlDoc* m_doc = nullptr;

  wxDECLARE_DYNAMIC_CLASS(XmlTreeDocument);
};

extern const XmlTreeDocument XmlTreeEmptyDocument;
