/*
 * Tests the XmlHelpers functions by building documents with them, saving and loading them back
 * through the tree layer, and comparing what comes back. gtest makes a new fixture for each test,
 * so each one starts with an empty m_doc and its own temporary directory. NewRoot, RoundTrip and
 * Parse wrap shared helpers from XmlTestDocuments.h and use fixed file names in that directory.
 * Most tests write with one helper, round-trip, then read with getElementText, getElementBool or
 * readElementList, so a check covers the writer and the reader together.
 */
#include "xml/XmlHelpers.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/xml/XmlTestDocuments.h"

namespace {

class XmlHelpersTest : public ::testing::Test {
 protected:
  // The leading :: names the free helper, which this member of the same name would otherwise hide.
  XmlTreeNode NewRoot(const wxString& name) { return ::NewRoot(m_doc, name); }
  // Saves m_doc to h.xml in the test directory and returns the document loaded back from it;
  // callers may pass nullptr when they do not check the messages.
  XmlTreeDocument RoundTrip(wxString* errors) { return SaveAndLoad(m_doc, m_dir.file("h.xml"), errors); }
  // Every call reuses the name p.xml, so only the returned document holds the text.
  XmlTreeDocument Parse(const std::string& text) { return ParseFile(m_dir.file("p.xml"), text); }

  XmlTreeDocument m_doc;
  TestTempDir m_dir;
};

// Each text goes in twice, as element content and as an attribute value, and must come back
// unchanged. The list covers edge spaces, markup characters, entity-like text that must stay
// literal, non-ASCII UTF-8, and newline, CR and tab, which XML attribute-value normalisation turns
// into spaces unless they are written as character references.
TEST_F(XmlHelpersTest, TextsAndAttributeValuesComeBackAsWritten) {
  const std::vector<wxString> texts = {"",
                                       " ",
                                       "  lead trail  ",
                                       "a & b",
                                       "<tag>",
                                       "&amp;",
                                       "&foo;",
                                       "]]>",
                                       "q\"'",
                                       "C:\\Vid\\clip.avi",
                                       wxString::FromUTF8("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"),
                                       "l1\nl2",
                                       "cr\r",
                                       "tab\t"};
  XmlTreeNode root = NewRoot("values");
  for (size_t i = 0; i < texts.size(); ++i) {
    XmlHelpers::addTextElement(root, wxString::Format("t%zu", i), texts[i]);
    // The empty argument is the element's text; only the attribute v carries the value.
    XmlHelpers::addTextElementWithAttribute(root, wxString::Format("a%zu", i), "", "v", texts[i]);
  }
  // The sentinel shows that a clean round trip empties errors rather than leaving it untouched.
  wxString errors = "sentinel";
  const XmlTreeDocument back = RoundTrip(&errors);
  EXPECT_EQ("", errors);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const wxString& expected = texts[i];
    const XmlTreeNode text = back.GetRoot().FindChild(wxString::Format("t%zu", i), "", 0, true, true);
    EXPECT_EQ(expected, XmlHelpers::getElementText(text));
    const XmlTreeNode attributed = back.GetRoot().FindChild(wxString::Format("a%zu", i), "", 0, true, true);
    EXPECT_EQ(expected, attributed.GetPropertyValueOr("v", ""));
  }
}

// A character XML 1.0 cannot hold would be written raw and make the file load as something
// else (or not at all): the save is refused, naming the text, and nothing is written.
TEST_F(XmlHelpersTest, ACharacterXmlCannotHoldIsRefusedOnSaveNamingTheText) {
  struct Row {
    const char* label;
    wxUniChar character;
    bool inAttribute;
    const char* refusal;
  };
  // Each row puts the character either in an element's text or in an attribute value, and the
  // expected refusal gives the node's path and the code point.
  const Row rows[] = {
      {"escape at the end of a name", wxUniChar(0x1B), false, "The text of values/t[2] holds the character U+001B"},
      {"control character in an attribute", wxUniChar(0x01), true,
       "The attribute 'v' of values/a holds the character U+0001"},
      {"a noncharacter", wxUniChar(0xFFFE), false, "The text of values/t[2] holds the character U+FFFE"},
      {"a lone surrogate", wxUniChar(0xD800), true, "The attribute 'v' of values/a holds the character U+D800"},
  };
  const std::string path = m_dir.file("kept.xml");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    XmlTreeDocument doc;
    XmlTreeNode root = ::NewRoot(doc, "values");
    // The character follows ordinary letters, so the refusal cannot rest on the first character
    // alone.
    const wxString text = wxString("name") + row.character;
    // This earlier t makes the faulty element the second of its name, so the refusal's path reads
    // values/t[2]; the lone a element is named without an index.
    XmlHelpers::addTextElement(root, "t", "first");
    XmlHelpers::addTextElementWithAttribute(root, row.inAttribute ? "a" : "t", row.inAttribute ? "x" : text, "v",
                                            row.inAttribute ? text : "");
    XmlHelpers::addTextElement(root, "after", "x");
    // The file holds earlier before each save, so a refused save that touched it would show.
    WriteFileText(path, "earlier");
    wxString refusal;
    EXPECT_FALSE(doc.SaveFile(path, "UTF-8", 3, 4, &refusal));
    // find returns 0 only when the refusal starts with the expected words.
    EXPECT_EQ(0u, refusal.find(row.refusal)) << refusal;
    EXPECT_NE(wxString::npos, refusal.find("which an XML file cannot hold")) << refusal;
    EXPECT_EQ("earlier", ReadFileText(path)) << "nothing is written";
    wxMemoryOutputStream out;
    // SaveStream refuses as well: it returns -1 and puts no byte in the stream.
    EXPECT_EQ(-1, doc.SaveStream(out, "UTF-8", 0, 0));
    EXPECT_EQ(0u, out.GetSize());
  }
}

// getElementBool reads true in any letter case as true; yes, 1, false, empty text and a child that
// FindChild does not find all read as false.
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
  // The index picks the i-th child of that name, counting from 0, so the three yes elements are 0
  // to 2.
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
  // As the rows show, a list starts at the first element of the given name below the root and
  // takes it and every later sibling element whatever its name, so first brings SECTION and last
  // along. Whitespace, comments and instructions between them are skipped, and the root never
  // starts a list.
  const Row rows[] = {
      {"indented",
       "host",
       "<s><list>\n    <host expire=\"1\" k=\"x\">a</host>\n    <host>b</host>\n    <host>c</host>\n</list></s>",
       {"a", "b", "c"}},
      {"compact", "host", "<s><list><host>a</host><host>b</host><host>c</host></list></s>", {"a", "b", "c"}},
      {"commented", "host", "<s><list><host>a</host><!-- no --><?pi x?><host>b</host></list></s>", {"a", "b"}},
      {"other names follow",
       "first",
       "<s><first>1</first>\n  <SECTION>2</SECTION>\n  <last>3</last></s>",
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
  // Attributes come back as name and value pairs in the order the file writes them.
  const std::vector<XmlElementEntry> entries = XmlHelpers::readElementList("host", Parse(rows[0].xml));
  ASSERT_EQ(3u, entries.size());
  const std::vector<std::pair<wxString, wxString>> attributes = {{"expire", "1"}, {"k", "x"}};
  EXPECT_EQ(attributes, entries[0].attributes);
  EXPECT_TRUE(entries[1].attributes.empty());
}

// addElementList writes one element per host under section and gives it the date at the same index
// as an expire attribute; an empty date and a missing one (three hosts, two dates) both leave the
// attribute out.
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
  // readElementList searches the whole round-tripped document, so it finds the codebase elements
  // below SECTION_CODEBASE.
  const std::vector<XmlElementEntry> entries = XmlHelpers::readElementList("codebase", RoundTrip(nullptr));
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("a.example", entries[0].text);
  ASSERT_EQ(1u, entries[0].attributes.size());
  EXPECT_EQ("01/02/2030", entries[0].attributes[0].second);
  EXPECT_TRUE(entries[1].attributes.empty());
  EXPECT_TRUE(entries[2].attributes.empty());
}

// A CDATA section is text as another tool or a hand edit may spell it.
TEST_F(XmlHelpersTest, ElementTextJoinsTheTextAndCdataChildrenOnly) {
  // The comment and the child element x are skipped, while text and CDATA are joined in document
  // order: ab, cd, c<d>, tail.
  const XmlTreeDocument doc = Parse("<r><e>ab<!-- c -->cd<x>no</x><![CDATA[c<d>]]>tail</e></r>");
  const XmlTreeNode e = doc.GetRoot().GetChildren();
  EXPECT_EQ("abcdc<d>tail", XmlHelpers::getElementText(e));
  EXPECT_EQ("e", XmlHelpers::getElementName(e));
  // An empty node gives empty text rather than failing.
  EXPECT_EQ("", XmlHelpers::getElementText(XmlTreeEmptyNode));
  // The text of x stays reachable through x itself.
  EXPECT_EQ("no", XmlHelpers::getElementText(e.FindChild("x", "", 0, true, false)));
}

// What the windows hand in: a text control, of which only the value counts.
struct FakeTextControl {
  // The addControl functions are templates, so any type with GetValue serves, and the tests need
  // no window.
  wxString value;
  wxString GetValue() const { return value; }
};

// setElementTextIfChanged keeps the old text when the new value equals it apart from A to Z letter
// case, and replaces it otherwise. In the CDATA row getElementText gives a<b, which matches A<B
// ignoring case, so nothing changes; é against É differs, so the text is replaced.
TEST_F(XmlHelpersTest, TextIsReplacedOnlyWhenItDiffersBeyondLetterCase) {
  struct Case {
    const char* before;
    const char* given;
    const char* after;
  };
  const Case cases[] = {
      {"abcd", "ABCD", "abcd"},  // case alone: unchanged
      {"Web 300k", "web 300K", "Web 300k"},
      {"abcd", "abce", "abce"},
      {"abcd", "", ""},
      {"", "new", "new"},
      {"\u00e9t\u00e9", "\u00c9T\u00c9", "\u00c9T\u00c9"},  // A to Z only, whatever the locale
      {"<![CDATA[a<b]]>", "A<B", "a<b"},
      {"<![CDATA[a<b]]>cd", "new", "new"},  // the CDATA section goes with the text
  };
  for (const Case& c : cases) {
    // The comment after the text keeps e's child list non-empty even when the new text is empty,
    // and the last check shows that replacing the text leaves it in place.
    const XmlTreeDocument doc = Parse(std::string("<r><e>") + c.before + "<!-- keep -->" + "</e></r>");
    const XmlTreeNode e = doc.GetRoot().GetChildren();
    XmlHelpers::setElementTextIfChanged(e, wxString::FromUTF8(c.given));
    EXPECT_EQ(wxString::FromUTF8(c.after), XmlHelpers::getElementText(e)) << c.before << " / " << c.given;
    EXPECT_TRUE(e.GetChildren().IsNonEmpty());
  }
}

// addControlTextElement writes the control's value as the element's text, and an empty value gives
// an element with no children. addControlElementList pairs each text control with the attribute
// control at the same index; an empty attribute control writes no attribute, an empty text control
// still writes the element, and an empty attribute list writes no attribute for any element.
TEST_F(XmlHelpersTest, ControlTextsAreWrittenAsTheirValues) {
  XmlTreeNode root = NewRoot("project");
  const FakeTextControl name{"clip & <intro>"}, empty{""};
  XmlHelpers::addControlTextElement(name, root, "name");
  XmlHelpers::addControlTextElement(empty, root, "none");
  const FakeTextControl hostA{"example.org"}, hostB{"example.net"}, hostC{""};
  const FakeTextControl dateA{"31-12-2030"}, dateB{""}, dateC{"01-01-2031"};
  XmlHelpers::addControlElementList<const FakeTextControl>({&hostA, &hostB, &hostC}, "host", {&dateA, &dateB, &dateC},
                                                           "expire", root);
  XmlHelpers::addControlElementList<const FakeTextControl>({&hostA}, "extra", {}, "expire", root);

  wxString errors;
  const XmlTreeDocument back = RoundTrip(&errors);
  EXPECT_EQ("", errors);
  EXPECT_EQ("clip & <intro>", XmlHelpers::getElementText(back.GetRoot().FindChild("name", "", 0, true, false)));
  const XmlTreeNode none = back.GetRoot().FindChild("none", "", 0, true, false);
  ASSERT_TRUE(none.IsNonEmpty());
  EXPECT_FALSE(none.GetChildren().IsNonEmpty());
  // The list starts at the first host and runs through later siblings of any name, which is how
  // extra, written after, joins it.
  const std::vector<XmlElementEntry> hosts = XmlHelpers::readElementList("host", back);
  ASSERT_EQ(hosts.size(), 4u);  // the three hosts, then the extra element
  EXPECT_EQ("example.org", hosts[0].text);
  ASSERT_EQ(hosts[0].attributes.size(), 1u);
  EXPECT_EQ("expire", hosts[0].attributes[0].first);
  EXPECT_EQ("31-12-2030", hosts[0].attributes[0].second);
  EXPECT_EQ("example.net", hosts[1].text);
  EXPECT_TRUE(hosts[1].attributes.empty());  // empty attribute control: no attribute
  EXPECT_EQ("", hosts[2].text);
  ASSERT_EQ(hosts[2].attributes.size(), 1u);
  EXPECT_EQ("01-01-2031", hosts[2].attributes[0].second);
  EXPECT_EQ("example.org", hosts[3].text);
  EXPECT_TRUE(hosts[3].attributes.empty());
}

TEST_F(XmlHelpersTest, ControlElementWithAttributeTakesBothValuesAndLeavesOutWhatIsEmpty) {
  struct Case {
    const char* text;
    const char* attribute;
    const char* saved;  // the element's line in the saved file
  };
  // Empty text gives a self-closing element and an empty attribute value no attribute; in the last
  // row quotes, ampersand and angle brackets are escaped in the attribute, and ampersand and angle
  // brackets in the text.
  const Case cases[] = {
      {"example.org", "31/12/2030", "<host expire=\"31/12/2030\">example.org</host>"},
      {"example.org", "", "<host>example.org</host>"},
      {"", "31/12/2030", "<host expire=\"31/12/2030\"/>"},
      {"", "", "<host/>"},
      {"a & <b>", "\"q\" & <d>", "<host expire=\"&quot;q&quot; &amp; &lt;d&gt;\">a &amp; &lt;b&gt;</host>"},
  };
  XmlTreeNode root = NewRoot("project");
  XmlHelpers::addTextElement(root, "first", "x");
  for (const Case& c : cases) {
    const FakeTextControl text{wxString::FromUTF8(c.text)};
    const FakeTextControl attribute{wxString::FromUTF8(c.attribute)};
    XmlHelpers::addControlTextElementWithAttribute(text, root, "host", attribute, "expire");
  }
  ASSERT_TRUE(m_doc.SaveFile(m_dir.file("control.xml"), "UTF-8", 3, 4));
  // With these save arguments the declaration comes first, then each child of the root on its own
  // line indented by four spaces.
  std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project>\n    <first>x</first>\n";
  for (const Case& c : cases) expected += std::string("    ") + c.saved + "\n";
  expected += "</project>\n";
  EXPECT_EQ(ReadFileText(m_dir.file("control.xml")), expected) << "appended in call order, after what was there";

  XmlTreeDocument back;
  wxString errors = "sentinel";
  ASSERT_TRUE(back.LoadFile(m_dir.file("control.xml"), &errors));
  EXPECT_EQ("", errors);
  const std::vector<XmlElementEntry> hosts = XmlHelpers::readElementList("host", back);
  ASSERT_EQ(hosts.size(), std::size(cases));
  for (size_t i = 0; i < hosts.size(); ++i) {
    SCOPED_TRACE(cases[i].saved);
    EXPECT_EQ(wxString::FromUTF8(cases[i].text), hosts[i].text);
    std::vector<std::pair<wxString, wxString>> attributes;
    // A case with no attribute value expects no pair at all, not a pair with an empty value.
    if (*cases[i].attribute != '\0') attributes.push_back({"expire", wxString::FromUTF8(cases[i].attribute)});
    EXPECT_EQ(attributes, hosts[i].attributes);
  }
}

// saveSubtree writes a copy of profile under a new root named export; the original stays a child
// of root, and siblings such as ignored are left out of the file.
TEST_F(XmlHelpersTest, SubtreeIsSavedUnderANewRootAndTheCallersTreeStays) {
  XmlTreeNode root = NewRoot("settings");
  XmlHelpers::addTextElement(root, "ignored", "x");
  XmlTreeNode profile;
  profile.CreateChild(1, root, "profile", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty, XmlTreeEmptyNode);
  XmlHelpers::addTextElementWithAttribute(profile, "rate", "300000", "unit", "bps");

  EXPECT_TRUE(XmlHelpers::saveSubtree("export", profile, m_dir.file("export.xml")));
  EXPECT_TRUE(profile.GetParent().IsSame(root));  // still in the caller's document

  XmlTreeDocument saved;
  wxString errors;
  ASSERT_TRUE(saved.LoadFile(m_dir.file("export.xml"), &errors));
  EXPECT_EQ("", errors);
  EXPECT_EQ("export", saved.GetRoot().GetName());
  const XmlTreeNode copy = saved.GetRoot().FindChild("profile", "", 0, true, false);
  ASSERT_TRUE(copy.IsNonEmpty());
  EXPECT_FALSE(saved.GetRoot().FindChild("ignored", "", 0, true, true).IsNonEmpty());  // only the subtree
  const XmlTreeNode rate = copy.FindChild("rate", "", 0, true, false);
  EXPECT_EQ("300000", XmlHelpers::getElementText(rate));
  EXPECT_EQ("bps", rate.GetPropertyValueOr("unit", ""));

  // A missing directory makes the save fail, and the directory listing after it shows that the
  // failed save left no other file behind.
  EXPECT_FALSE(XmlHelpers::saveSubtree("export", profile, m_dir.file("missing-folder/export.xml")));
  EXPECT_EQ(m_dir.entries(), std::vector<std::string>{"export.xml"});
}

}  // namespace
