// The process-wide empty wrappers, all in this one file so that they are built in
// this order (document, node, property, namespace, base node, then DTD,
// enumeration, element, attribute and entity declarations and element content)
// and destroyed in reverse. Being empty, their destruction at exit touches neither
// libxml2 nor the log. No other static initialiser may use them.
#include "xml/XmlTreeAttrDecl.h"
#include "xml/XmlTreeBaseNode.h"
#include "xml/XmlTreeDTD.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeElemContent.h"
#include "xml/XmlTreeElemDecl.h"
#include "xml/XmlTreeEntityDecl.h"
#include "xml/XmlTreeEnumeration.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

const XmlTreeDocument XmlTreeEmptyDocument;
const XmlTreeNode XmlTreeEmptyNode;
const XmlTreeProperty XmlTreeEmptyProperty;
const XmlTreeNamespace XmlTreeEmptyNamespace;
const XmlTreeBaseNode XmlTreeEmptyBaseNode;
const XmlTreeDTD XmlTreeEmptyDTD;
const XmlTreeEnumeration XmlTreeEmptyEnumeration;
const XmlTreeElemDecl XmlTreeEmptyElemDecl;
const XmlTreeAttrDecl XmlTreeEmptyAttrDecl;
const XmlTreeEntityDecl XmlTreeEmptyEntityDecl;
const XmlTreeElemContent XmlTreeEmptyElemContent;
