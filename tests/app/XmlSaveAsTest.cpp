/*
 * Checks that XmlHelpers::saveSubtreeAs asks for a save path, writes the given node under a new
 * root named by the caller, and reports the outcome in a box. ScriptedPrompts supplies each answer
 * in order, and VerifyAllShown confirms every scripted prompt was used. The written file is read
 * back with plain libxml2, so the check does not depend on the program's own XML wrapper.
 */
#include "app/core/XmlSaveAs.h"

#include "tests/app/PrintWxString.h"
#include "tests/app/ScriptedPrompts.h"
#include "tests/support/TestFiles.h"
#include "xml/XmlHelpers.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>
#include <vector>

namespace {

using Kind = UserPrompts::Kind;

// The root's name and its element children's names, as libxml2 itself reads the file;
// empty when it does not read.
std::vector<std::string> NamesWithLibxml(const std::string& path) {
  std::vector<std::string> names;
  // XML_PARSE_NONET keeps libxml2 off the network. A file that fails to parse gives an empty list.
  xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  if (doc == nullptr) return names;
  const xmlNode* root = xmlDocGetRootElement(doc);
  names.push_back(reinterpret_cast<const char*>(root->name));
  for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) names.push_back(reinterpret_cast<const char*>(child->name));
  }
  // The document is freed before the names are returned; the names are already copied into
  // std::string.
  xmlFreeDoc(doc);
  return names;
}

}  // namespace

TEST(XmlSaveAsTest, AsksForTheFileSavesTheSubtreeAndTellsTheOutcome) {
  TestTempDir dir;
  XmlTreeDocument doc;
  doc.Create("1.0");
  XmlTreeNode root;
  root.CreateRootElement(doc, "settings", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  XmlHelpers::addTextElement(root, "ignored", "x");
  XmlTreeNode profile;
  // The profile sits beside "ignored" under "settings". A file holding only "profile" under
  // "export" therefore shows that only the subtree was written.
  profile.CreateChild(1, root, "profile", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty, XmlTreeEmptyNode);
  ScriptedPrompts prompts;

  // Cancelled: nothing is saved and nothing more is said.
  prompts.Expect(Kind::kChooseFile, "", "Save XML file as...").Choose("");
  EXPECT_FALSE(XmlHelpers::saveSubtreeAs("export", profile, nullptr, prompts));
  prompts.VerifyAllShown();
  const UserPrompts::FileChoice& choice = prompts.lastFileChoice();
  EXPECT_TRUE(choice.mode == UserPrompts::FileChoice::Mode::kSave);
  EXPECT_TRUE(choice.confirmOverwrite);
  EXPECT_EQ("XML files|*.xml|All files|*.*", choice.wildcard);
  EXPECT_EQ("", choice.directory);
  EXPECT_EQ("", choice.fileName);
  // A cancelled choice must create no file in the folder.
  EXPECT_TRUE(dir.entries().empty());

  prompts.Expect(Kind::kChooseFile, "", "Save XML file as...").Choose(dir.file("export.xml"));
  prompts.Expect(Kind::kPlain, "Message", "File correctly saved. ");
  EXPECT_TRUE(XmlHelpers::saveSubtreeAs("export", profile, nullptr, prompts));
  prompts.VerifyAllShown();
  EXPECT_EQ(NamesWithLibxml(dir.file("export.xml")), (std::vector<std::string>{"export", "profile"}));
  EXPECT_TRUE(profile.GetParent().IsSame(root)) << "the caller's tree stays";

  // The folder does not exist, so the save fails, the error box is shown and the call returns
  // false.
  prompts.Expect(Kind::kChooseFile, "", "Save XML file as...").Choose(dir.file("missing-folder/export.xml"));
  prompts.Expect(Kind::kError, "Error", "File could not be correctly saved !!!");
  EXPECT_FALSE(XmlHelpers::saveSubtreeAs("export", profile, nullptr, prompts));
  prompts.VerifyAllShown();
}
