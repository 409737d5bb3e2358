// What a file may ask of a load (xml/XmlLoadLimits.h): every hostile file is made here at
// test time, each limit from both sides where that is cheap, and loaded through the layer.
// A file past a limit is refused whole, with the reason, and nothing of it is kept; a file
// within the limits reads as it says.
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestFiles.h"
#include "xml/XmlHelpers.h"
#include "xml/XmlLoadLimits.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

namespace {

namespace L = XmlLoadLimits;

std::string Repeat(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// A start tag's attributes a0="" a1="" ... (count of them), in the quotes given.
std::string Attributes(std::size_t count, const std::string& value = "", char quote = '"') {
  std::string out;
  // Names run a0, a1 and so on, so no two clash; each attribute takes six bytes plus its digits,
  // which makes a million of them about 12 MB.
  for (std::size_t i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=" + quote + value + quote;
  return out;
}

// An attribute-list declaration giving the element `count` attributes with defaults.
std::string DeclaredDefaults(const std::string& element, std::size_t count, const std::string& value = "v") {
  std::string list = "<!ATTLIST " + element;
  // DeclaredDefaults("t", 2) gives <!ATTLIST t d0 CDATA "v" d1 CDATA "v">.
  for (std::size_t i = 0; i < count; ++i) list += " d" + std::to_string(i) + " CDATA \"" + value + "\"";
  return list + ">";
}

// ASCII text as UTF-16LE with its byte order mark.
std::string Utf16(const std::string& ascii) {
  // Each ASCII byte becomes a low byte followed by a zero, which holds only for characters below
  // 0x80.
  std::string out = "\xFF\xFE";
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

std::string Doc(const std::string& subset, const std::string& body) {
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE r [" + subset + "]>\n<r>" + body + "</r>\n";
}

// 50,000 bytes of text for the entities and default values whose references are set against the
// byte budget.
const std::string k50k(50000, '1');
// Nested entities: a 13 KB file whose text `&b;` stands for 10,000,000 bytes.
const std::string kTenMegabytes =
    "<!ENTITY a \"" + std::string(10000, 'o') + "\"><!ENTITY b \"" + Repeat("&a;", 1000) + "\">";

struct Row {
  Row(const char* label, std::function<std::string()> make, std::string refusal,
      std::function<std::string()> text = nullptr)
      : label(label), make(std::move(make)), refusal(std::move(refusal)), text(std::move(text)) {}

  const char* label;
  // Builds the file's bytes only when the row is checked, so a large file exists only while its
  // own row runs.
  std::function<std::string()> make;
  // "" when the file reads; otherwise what the refusal says.
  std::string refusal;
  // For a file that reads: the text of its element `t`, when it matters.
  std::function<std::string()> text;
};

class XmlLoadLimitsTest : public ::testing::Test {
 protected:
  // Writes the row's file to in.xml and loads it. A row that should read must load with errors
  // emptied and, when given, the expected text in t; a refused row must fail, leave the document
  // empty and give a message that contains the row's refusal.
  void Check(const Row& row) {
    SCOPED_TRACE(row.label);
    const std::string path = m_dir.file("in.xml");
    WriteFileText(path, row.make());
    // As every loader of the program reads: LoadIntactFile, which LoadFile's refusals reach.
    XmlTreeDocument doc;
    // The sentinel shows that a clean load writes an empty message rather than leaving errors
    // untouched.
    wxString errors = "sentinel";
    const bool loaded = doc.LoadIntactFile(path, &errors);
    if (row.refusal.empty()) {
      EXPECT_TRUE(loaded) << errors;
      EXPECT_EQ("", errors);
      if (row.text) {
        EXPECT_EQ(wxString::FromUTF8(row.text().c_str()),
                  XmlHelpers::getElementText(doc.GetRoot().FindChild("t", "", 0, true, true)));
      }
    } else {
      EXPECT_FALSE(loaded);
      EXPECT_FALSE(doc.IsNonEmpty()) << "nothing of a refused file is kept";
      // The refusal is looked for as a part of the message, which may carry a line number or other
      // words around it.
      EXPECT_NE(wxString::npos, errors.find(wxString::FromUTF8(row.refusal.c_str()))) << errors;
    }
  }

  TestTempDir m_dir;
};

TEST_F(XmlLoadLimitsTest, EntitiesAddAtMostTheirBudgetInAttributesAsInText) {
  // Each entity is ten references to the one before and a is ten letters, so h stands for 10^8
  // bytes, far past the budget.
  const std::string laughs =
      "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
      "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e "
      "\"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g "
      "\"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">";
  // With the 1048576-byte budget the messages name, fits is 1048576 / 50000 = 20, and a 21st
  // reference crosses it.
  const std::size_t fits = L::kMaxEntityBytes / k50k.size();  // 50 KB references that fit
  const std::string entity = "<!ENTITY d \"" + k50k + "\">";
  // The row with 20,000 references shows that references are counted as they are parsed, even in
  // an attribute the program never reads.
  const Row rows[] = {
      {"a billion laughs in an attribute", [&] { return Doc(laughs, "<t a=\"&h;\"/>"); },
       "entities would add more than 1048576 bytes"},
      {"a 50 KB entity in an attribute, as often as fits", [&] { return Doc(entity, Repeat("<p a=\"&d;\"/>", fits)); },
       ""},
      {"a 50 KB entity in an attribute, once more", [&] { return Doc(entity, Repeat("<p a=\"&d;\"/>", fits + 1)); },
       "entities would add more than 1048576 bytes of text (each reference to 'd' adds 50000)"},
      {"20,000 references in an attribute nobody reads",
       [&] { return Doc(entity, "<p unread=\"" + Repeat("&d;", 20000) + "\"/><t>x</t>"); },
       "entities would add more than 1048576 bytes"},
      {"a 13 KB file whose text stands for 10 MB", [&] { return Doc(kTenMegabytes, "<t>&b;</t>"); },
       "entities would add more than 1048576 bytes of text (each reference to 'b' adds 10000000)"},
      {"the same in an attribute", [&] { return Doc(kTenMegabytes, "<t a=\"&b;\"/>"); },
       "entities would add more than 1048576 bytes"},
      {"default attribute values, as often as fit",
       [&] { return Doc("<!ATTLIST p d CDATA \"" + k50k + "\">", Repeat("<p/>", fits)); }, ""},
      {"default attribute values, once more",
       [&] { return Doc("<!ATTLIST p d CDATA \"" + k50k + "\">", Repeat("<p/>", fits + 1)); },
       "default attribute values of the file's document type would add more than 1048576 bytes"},
      {"own entities within the budget read as their text",
       [&] {
         // One reference in the attribute and 500 in the text add 501 × 1000 = 501000 bytes,
         // within the budget, so the text reads fully expanded.
         return Doc("<!ENTITY k \"" + std::string(1000, 'k') + "\">", "<t a=\"&k;\">" + Repeat("&k;-", 500) + "</t>");
       },
       "", [] { return Repeat(std::string(1000, 'k') + "-", 500); }},
  };
  for (const Row& row : rows) Check(row);
}

TEST_F(XmlLoadLimitsTest, ReferencesAreCountedAndJoiningThemToALongTextIsBounded) {
  const std::size_t inAttribute = 100;
  // With the 100000 references the message names, 1000 elements of 100 references each reach the
  // limit exactly, and one more reference crosses it.
  const std::size_t elements = L::kMaxEntityReferences / inAttribute;
  const Row rows[] = {
      {"as many references as fit",
       [&] { return Doc("<!ENTITY e \"\">", Repeat("<p a=\"" + Repeat("&e;", inAttribute) + "\"/>", elements)); }, ""},
      {"one reference more",
       [&] {
         return Doc("<!ENTITY e \"\">",
                    Repeat("<p a=\"" + Repeat("&e;", inAttribute) + "\"/>", elements) + "<p a=\"&e;\"/>");
       },
       "entities would be referenced more than 100000 times (each reference to 'e' counts 1)"},
      {"nested references count each time",
       [&] {
         // Each reference to f counts itself and the 1000 references inside it, 1001 in all, so
         // 100 of them make 100100.
         return Doc("<!ENTITY e \"\"><!ENTITY f \"" + Repeat("&e;", 1000) + "\">", Repeat("<p a=\"&f;\"/>", 100));
       },
       "entities would be referenced more than 100000 times (each reference to 'f' counts 1001)"},
      {"an entity that refers to itself", [&] { return Doc("<!ENTITY a \"x&b;\"><!ENTITY b \"y&a;\">", "<t>&a;</t>"); },
       "the entity 'a' refers to itself"},
  };
  for (const Row& row : rows) Check(row);
}

TEST_F(XmlLoadLimitsTest, AnElementHasAtMostAHundredAttributesWhereverItStands) {
  // The rows reach the limit from many sides: a count before the parse must not be misled by '>'
  // in values or a quote inside a comment, must work after UTF-16 decoding, and must also hold for
  // elements that appear only once an entity is expanded, or that gain attributes from declared
  // defaults.
  const std::size_t most = L::kMaxAttributesPerElement;
  const Row rows[] = {
      {"a hundred attributes", [&] { return Doc("", "<t" + Attributes(most) + ">x</t>"); }, "", [] { return "x"; }},
      {"one more", [&] { return Doc("", "<t" + Attributes(most + 1) + ">x</t>"); },
       "Line 3: the element 't' has more than 100 attributes"},
      {"a million attributes (12 MB)", [&] { return Doc("", "<t" + Attributes(1000000) + ">x</t>"); },
       "the element 't' has more than 100 attributes"},
      {"values holding '>' and a comment holding a quote before the tag",
       [&] { return Doc("", "<!-- <x a=\" -->\n<t" + Attributes(most + 1, ">") + "/>"); },
       "Line 4: the element 't' has more than 100 attributes"},
      {"in UTF-16", [&] { return Utf16(Doc("", "<t" + Attributes(most + 1) + "/>")); },
       "the element 't' has more than 100 attributes"},
      {"inside an entity, spelled with character references",
       [&] { return Doc("<!ENTITY m \"&#60;b" + Attributes(most + 1, "", '\'') + "/&#62;\">", "<t>&m;</t>"); },
       "the entity 'm' holds an element 'b' with more than 100 attributes"},
      {"declared with defaults: a hundred", [&] { return Doc(DeclaredDefaults("t", most), "<t>x</t>"); }, ""},
      {"declared with defaults: one more", [&] { return Doc(DeclaredDefaults("t", most + 1), "<t>x</t>"); },
       "declares more than 100 attributes for the element 't'"},
  };
  for (const Row& row : rows) Check(row);
}

// The large files: run under AddressSanitizer, not valgrind (the label "large").
TEST_F(XmlLoadLimitsTest, LargeFileJoiningReferencesToALongTextIsBounded) {
  // As the refusals word it, each joined reference has libxml2 measure the text so far again, so
  // the work grows with the square: 5000 references after 1000 bytes each sum to about 1.25 ×
  // 10^10 bytes, past 2^30.
  const Row rows[] = {
      {"a 3 MB file: one entity referenced a million times in one text",
       [&] { return Doc("<!ENTITY e \"x\">", "<t>" + Repeat("&e;", 1000000) + "</t>"); },
       "would have libxml2 measure more than 1073741824 bytes of text again"},
      {"long text between few references",
       [&] { return Doc("<!ENTITY e \"y\">", "<t>" + Repeat(std::string(1000, 'x') + "&e;", 5000) + "</t>"); },
       "would have libxml2 measure more than 1073741824 bytes of text again"},
  };
  for (const Row& row : rows) Check(row);
}

TEST_F(XmlLoadLimitsTest, LargeFileTextsNodesAttributesAndTheFileItselfAreBounded) {
  // A text may hold 10,000,000 bytes; an entity's 900,000 bytes plus the 9,100,001 after it make
  // one byte too many, and eleven 1,000,000-byte CDATA sections count as one text of 11,000,000.
  const Row rows[] = {
      {"a text of the most bytes", [&] { return Doc("", "<t>" + std::string(L::kMaxTextBytes, 'h') + "</t>"); }, ""},
      {"a text one byte longer", [&] { return Doc("", "<t>" + std::string(L::kMaxTextBytes + 1, 'h') + "</t>"); },
       "a text is longer than 10000000 bytes"},
      {"an entity's text, then text past the limit",
       [&] {
         return Doc("<!ENTITY e \"" + std::string(900000, 'e') + "\">",
                    "<t>&e;" + std::string(L::kMaxTextBytes - 900000 + 1, 'h') + "</t>");
       },
       "a text is longer than 10000000 bytes"},
      {"a text made of CDATA sections",
       [&] { return Doc("", "<t>" + Repeat("<![CDATA[" + std::string(1000000, 'h') + "]]>", 11) + "</t>"); },
       "a text is longer than 10000000 bytes"},
      // Counted before the parse: the refusal names no line, as the parse's would.
      {"more elements than any file the program writes",
       [&] { return Doc("", Repeat("<p/>", L::kMaxNodes)); },  // with the root, one more
       "The file holds more than 1048576 elements, comments, instructions and CDATA sections, more than the program "
       "saves in a file. It is not read."},
      {"as many nodes as a file holds, '<' in comments, CDATA and the DTD counting for nothing",
       [&] {
         // The elements inside the entity, the comments and the CDATA must not count as elements,
         // or this file, at the limit, would be refused.
         return Doc("<!ENTITY m \"<a/><a/>\"><!-- <a/> -->",
                    Repeat("<p/>", L::kMaxNodes - 4) + "<!-- <a/><a/> --><![CDATA[<a/>]]>");
       },
       ""},
      {"more attributes than any file the program writes",
       [&] {
         const std::size_t each = L::kMaxAttributesPerElement;
         // 1048576 / 100 + 1 = 10486 elements of 100 attributes hold 1048600 attributes, 24 past
         // the limit.
         return Doc("", Repeat("<p" + Attributes(each) + "/>", L::kMaxAttributes / each + 1));
       },
       "The file holds more than 1048576 attributes, more than the program saves in a file. It is not read."},
      // The defaults a DTD gives count with the attributes the file spells (which the count
      // before the parse finds within the limit), as the parse makes them.
      {"as many attributes as a file holds, spelled out",
       [&] { return Doc(DeclaredDefaults("q", 1), Repeat("<p" + Attributes(100) + "/>", L::kMaxAttributes / 100)); },
       ""},
      {"as many spelled out, and one given by default to each element",
       [&] { return Doc(DeclaredDefaults("p", 1), Repeat("<p" + Attributes(100) + "/>", L::kMaxAttributes / 100)); },
       "the file holds more than 1048576 attributes, more than the program saves in a file."},
      {"empty attributes given by default, a million from a short file",
       [&] { return Doc(DeclaredDefaults("p", 100, ""), Repeat("<p/>", L::kMaxAttributes / 100 + 1)); },
       "default attribute values of the file's document type would add more than 1048576 bytes"},
  };
  for (const Row& row : rows) Check(row);

  // Larger than any file the program writes: refused by its size, without being read.
  const std::string path = m_dir.file("large.xml");
  WriteFileText(path, "<r/>");
  // truncate extends the file with zero bytes to one byte past the limit, so it is refused on size
  // alone.
  ASSERT_EQ(0, truncate(path.c_str(), static_cast<off_t>(L::kMaxFileBytes + 1)));
  XmlTreeDocument doc;
  wxString errors;
  EXPECT_FALSE(doc.LoadFile(path, &errors));
  EXPECT_NE(wxString::npos, errors.find(wxString::Format("The file is larger than %zu bytes", L::kMaxFileBytes)))
      << errors;
}

// What a save writes, a load takes: a document past a limit is refused before a byte is
// written, naming the limit and the number; one at the limit saves and loads back.
TEST_F(XmlLoadLimitsTest, LargeFileASaveRefusesWhatALoadWouldRefuse) {
  struct SaveRow {
    const char* label;
    std::function<void(XmlTreeNode&)> fill;
    std::string refusal;  // "" when it saves and loads back
  };
  // Adds count elements named t, each holding bytes letters of text.
  const auto texts = [](std::size_t count, std::size_t bytes) {
    return [=](XmlTreeNode& root) {
      for (std::size_t i = 0; i < count; ++i) XmlHelpers::addTextElement(root, "t", wxString(bytes, 'h'));
    };
  };
  // Many elements, made by libxml2 itself: a million wrappers would take longer than the save.
  const auto elements = [](std::size_t count, std::size_t attributes) {
    return [=](XmlTreeNode& root) {
      for (std::size_t i = 0; i < count; ++i) {
        xmlNode* element = xmlNewChild(root.GetNodePtr(), nullptr, BAD_CAST "t", nullptr);
        for (std::size_t a = 0; a < attributes; ++a) {
          // The names a and b keep an element's two attributes distinct.
          xmlNewProp(element, BAD_CAST(a == 0 ? "a" : "b"), BAD_CAST "");
        }
      }
    };
  };
  const SaveRow rows[] = {
      {"a text of the most bytes", texts(1, L::kMaxTextBytes), ""},
      {"a text one byte longer", texts(2, L::kMaxTextBytes + 1),
       "The text of r/t[1] is 10000001 bytes long; a text may be at most 10000000 bytes."},
      {"an attribute value one byte longer",
       [](XmlTreeNode& root) {
         XmlHelpers::addTextElementWithAttribute(root, "t", "", "v", wxString(L::kMaxTextBytes + 1, 'h'));
       },
       "The attribute 'v' of r/t is 10000001 bytes long; a text may be at most 10000000 bytes."},
      {"as many elements as a file holds", elements(L::kMaxNodes - 1, 0), ""},
      {"one more", elements(L::kMaxNodes, 0),
       "The file would hold 1048577 elements, comments, instructions and CDATA sections; a file may hold at most "
       "1048576."},
      {"more attributes than a file holds", elements(L::kMaxAttributes / 2 + 1, 2),
       "The file would hold 1048578 attributes; a file may hold at most 1048576."},
      {"a file larger than a load takes", texts(9, L::kMaxTextBytes),
       "The file would be 90000"},  // nine texts of the most bytes, with their tags
  };
  for (const SaveRow& row : rows) {
    SCOPED_TRACE(row.label);
    XmlTreeDocument doc;
    doc.Create("1.0");
    XmlTreeNode root;
    root.CreateRootElement(doc, "r", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
    row.fill(root);
    const std::string path = m_dir.file("saved.xml");
    // The file holds earlier before each save, so a refused save that wrote to it would show.
    WriteFileText(path, "earlier");
    wxString refusal = "sentinel";
    const bool saved = doc.SaveFile(path, "UTF-8", 3, 4, &refusal);
    if (row.refusal.empty()) {
      ASSERT_TRUE(saved) << refusal;
      EXPECT_EQ("", refusal);
      XmlTreeDocument back;
      wxString errors;
      EXPECT_TRUE(back.LoadIntactFile(path, &errors)) << errors;
    } else {
      EXPECT_FALSE(saved);
      EXPECT_EQ(0u, refusal.find(row.refusal)) << refusal;
      EXPECT_EQ("earlier", ReadFileText(path)) << "nothing is written";
    }
  }
}

}  // namespace
