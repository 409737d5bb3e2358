#include "xml/XmlHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

namespace {

class XmlHelpersTest : public ::testing::Test {
 protected:
  XmlTreeNode NewRoot(const wxString& name) {
    m_doc.Create("1.0");
    XmlTreeNode root;
    root.CreateRootElement(m_doc, name, XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
    return root;
  }
  // Saves the document as every file of the system is saved and loads it back.
  XmlTreeDocument RoundTrip(wxString* errors) {
    EXPECT_TRUE(m_doc.SaveFile(m_dir.file("h.xml"), "UTF-8", 3, 4));
    XmlTreeDocument back;
    EXPECT_TRUE(back.LoadFile(m_dir.file("h.xml"), errors));
    return back;
  }
  XmlTreeDocument Parse(const std::string& text) {
    WriteFileBytes(m_dir.file("p.xml"), std::vector<std::uint8_t>(text.begin(), text.end()));
    XmlTreeDocument doc;
    wxString errors;
    EXPECT_TRUE(doc.LoadFile(m_dir.file("p.xml"), &errors));
    EXPECT_EQ("", errors);
    return doc;
  }

  XmlTreeDocument m_doc;
  TestTempDir m_dir;
};

// The control character comes first on purpose: written raw, it would make the
// parser drop every later character reference of the file.
TEST_F(XmlHelpersTest, TextsAndAttributeValuesComeBackAsWritten) {
  const std::vector<wxString> texts = {
      wxString::FromUTF8("ctl\x01x"), "", " ", "  lead trail  ", "a & b", "<tag>", "&amp;", "&foo;", "]]>",
      "q\"'", "C:\\Vid\\clip.avi", wxString::FromUTF8("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"), "l1\nl2", "cr\r",
      "tab\t"};
  XmlTreeNode root = NewRoot("values");
  for (size_t i = 0; i < texts.size(); ++i) {
    XmlHelpers::addTextElement(root, wxString::Format("t%zu", i), texts[i]);
    XmlHelpers::addTextElementWithAttribute(root, wxString::Format("a%zu", i), "", "v", texts[i]);
  }
  wxString errors = "sentinel";
  const XmlTreeDocument back = RoundTrip(&errors);
  EXPECT_EQ("", errors);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const wxString expected = i == 0 ? wxString("ctlx") : texts[i];
    const XmlTreeNode text = back.GetRoot().FindChild(wxString::Format("t%zu", i), "", 0, true, true);
    EXPECT_EQ(expected, XmlHelpers::getElementText(text));
    const XmlTreeNode attributed = back.GetRoot().FindChild(wxString::Format("a%zu", i), "", 0, true, true);
    EXPECT_EQ(expected, attributed.GetPropertyValueOr("v", ""));
  }
}

TEST_F(XmlHelpersTest, BooleansAreTrueOnlyForTrueInAnyCase) {
  XmlTreeNode root = NewRoot("flags");
  XmlHelpers::addBoolElement(root, "on", true);
  XmlHelpers::addBoolElement(root, "off", false);
  const char* const yes[] = {"true", "TRUE", "True"};
  const char* const no[] = {"false", "yes", "1", ""};
  for (const char* t : yes) XmlHelpers::addTextElement(root, "yes", t);
  for (const char* t : no) XmlHelpers::addTextElement(root, "no", t);
  const XmlTreeDocument back = RoundTrip(nullptr);
  const XmlTreeNode r = back.GetRoot();
  EXPECT_EQ("true", XmlHelpers::getElementText(r.FindChild("on", "", 0, true, true)));
  EXPECT_EQ("false", XmlHelpers::getElementText(r.FindChild("off", "", 0, true, true)));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(XmlHelpers::getElementBool(r.FindChild("yes", "", i, true, true))) << i;
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(XmlHelpers::getElementBool(r.FindChild("no", "", i, true, true))) << i;
  EXPECT_FALSE(XmlHelpers::getElementBool(r.FindChild("missing", "", 0, true, true)));
}

TEST_F(XmlHelpersTest, ElementListsAreReadElementByElement) {
  struct Row {
    const char* label;
    const char* name;
    std::string xml;
    std::vector<std::string> texts;
  };
  const Row rows[] = {
      {"indented", "host", "<s><list>\n    <host expire=\"1\" k=\"x\">a</host>\n    <host>b</host>\n    <host>c</host>\n</list></s>",
       {"a", "b", "c"}},
      {"compact", "host", "<s><list><host>a</host><host>b</host><host>c</host></list></s>", {"a", "b", "c"}},
      {"commented", "host", "<s><list><host>a</host><!-- no --><?pi x?><host>b</host></list></s>", {"a", "b"}},
      {"other names follow", "first", "<s><first>1</first>\n  <SECTION>2</SECTION>\n  <last>3</last></s>",
       {"1", "2", "3"}},
      {"absent", "host", "<s><list/></s>", {}},
      {"root is no candidate", "s", "<s><x>1</x></s>", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const std::vector<XmlElementEntry> entries = XmlHelpers::readElementList(row.name, Parse(row.xml));
    std::vector<std::string> texts;
    for (const XmlElementEntry& e : entries) texts.push_back(e.text.utf8_string());
    EXPECT_EQ(row.texts, texts);
  }
  const std::vector<XmlElementEntry> entries = XmlHelpers::readElementList("host", Parse(rows[0].xml));
  ASSERT_EQ(3u, entries.size());
  const std::vector<std::pair<wxString, wxString>> attributes = {{"expire", "1"}, {"k", "x"}};
  EXPECT_EQ(attributes, entries[0].attributes);
  EXPECT_TRUE(entries[1].attributes.empty());
}

TEST_F(XmlHelpersTest, ListsAreWrittenAsTheSecurityProjectReadsThem) {
  XmlTreeNode root = NewRoot("security");
  XmlTreeNode section;
  section.CreateChild(1, root, "SECTION_CODEBASE", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty, XmlTreeEmptyNode);
  wxArrayString hosts, dates;
  hosts.Add("a.example");
  hosts.Add("b.example");
  hosts.Add("c.example");
  dates.Add("01/02/2030");
  dates.Add("");  // no date, no attribute; and the third has no value at all
  XmlHelpers::addElementList(hosts, "codebase", dates, "expire", section);
  const std::vector<XmlElementEntry> entries = XmlHelpers::readElementList("codebase", RoundTrip(nullptr));
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("a.example", entries[0].text);
  ASSERT_EQ(1u, entries[0].attributes.size());
  EXPECT_EQ("01/02/2030", entries[0].attributes[0].second);
  EXPECT_TRUE(entries[1].attributes.empty());
  EXPECT_TRUE(entries[2].attributes.empty());
}

TEST_F(XmlHelpersTest, ElementTextJoinsOnlyTextChildren) {
  const XmlTreeDocument doc = Parse("<r><e>ab<!-- c -->cd<x>no</x></e></r>");
  const XmlTreeNode e = doc.GetRoot().GetChildren();
  EXPECT_EQ("abcd", XmlHelpers::getElementText(e));
  EXPECT_EQ("e", XmlHelpers::getElementName(e));
  EXPECT_EQ("", XmlHelpers::getElementText(XmlTreeEmptyNode));
  XmlHelpers::setElementTextIfChanged(e, "ABCD");  // a change of case is a change
  EXPECT_EQ("ABCD", XmlHelpers::getElementText(e));
  EXPECT_EQ("no", XmlHelpers::getElementText(e.FindChild("x", "", 0, true, false)));
}

}  // namespace
