#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

// Documents for the XML layer's tests, always through files on disk: what the layer
// writes is read back by a fresh parse, never trusted as it stands in memory.

// Makes `doc` a new, empty document whose root is an element `name`.
inline XmlTreeNode NewRoot(XmlTreeDocument& doc, const wxString& name) {
  doc.Create("1.0");
  XmlTreeNode root;
  root.CreateRootElement(doc, name, XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  return root;
}

// Writes `text` to `path` and loads it, expecting a well-formed document.
inline XmlTreeDocument ParseFile(const std::string& path, const std::string& text) {
  WriteFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
  XmlTreeDocument doc;
  wxString errors;
  EXPECT_TRUE(doc.LoadFile(path, &errors));
  EXPECT_EQ("", errors);
  return doc;
}

// Saves `doc` to `path` as every file of the system is saved and loads it back; *errors
// gets the parser's messages.
inline XmlTreeDocument SaveAndLoad(const XmlTreeDocument& doc, const std::string& path, wxString* errors) {
  EXPECT_TRUE(doc.SaveFile(path, "UTF-8", 3, 4));
  XmlTreeDocument back;
  EXPECT_TRUE(back.LoadFile(path, errors));
  return back;
}

// The same, expecting the parser to have nothing to say about what was saved.
inline XmlTreeDocument SavedAndLoadedCleanly(const XmlTreeDocument& doc, const std::string& path) {
  wxString errors = "sentinel";
  XmlTreeDocument back = SaveAndLoad(doc, path, &errors);
  EXPECT_EQ("", errors) << "while loading back " << path;
  return back;
}

// A new document whose root is an empty element "root", and a folder for its files.
class XmlRootTest : public ::testing::Test {
 protected:
  XmlRootTest() { m_root = NewRoot(m_doc, "root"); }

  XmlTreeDocument m_doc;
  XmlTreeNode m_root;
  TestTempDir m_dir;
};
