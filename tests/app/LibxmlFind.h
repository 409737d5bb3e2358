#pragma once

#include <libxml/tree.h>

// The first element named `name` below `node`, depth first, as libxml2 read the file;
// null when there is none. Only elements count: the indentation between them, or its
// absence, makes no difference.
inline xmlNode* FindLibxmlElement(xmlNode* node, const char* name) {
  for (xmlNode* c = node->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcmp(c->name, BAD_CAST name) == 0) return c;
    if (xmlNode* found = FindLibxmlElement(c, name)) return found;
  }
  return nullptr;
}
