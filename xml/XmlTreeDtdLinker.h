#pragma once

struct _xmlDoc;
struct _xmlDtd;

// Links DTDs into documents and takes them out again (internal to the layer).
//
// A document frees its internal and external subsets (the same DTD may be both)
// and nothing else of a DTD: one taken out of both roles must no longer point at
// the document, or freeing it later would read the document. The internal subset
// is also one of the document's children, which is where it is written. The
// document's entity references point at entities of its subsets, so they are
// pointed again whenever a subset changes.
//
// Callers hold a wrapper on the DTD they link, so taking it out of another
// document never frees it.
class XmlTreeDtdLinker {
 public:
  // Takes the DTD out of the document it belongs to, from both roles; it is freed
  // unless something refers into it.
  static void Detach(_xmlDtd* dtd);
  // Makes the DTD the document's internal subset: the first child of an HTML
  // document, otherwise the child right before the root element, or the last one.
  // A DTD of another document is taken out of that one; the subset replaced is
  // taken out of this one.
  static bool LinkInternal(_xmlDoc* doc, _xmlDtd* dtd);
  // Makes the DTD the document's external subset, likewise.
  static bool LinkExternal(_xmlDoc* doc, _xmlDtd* dtd);
};
