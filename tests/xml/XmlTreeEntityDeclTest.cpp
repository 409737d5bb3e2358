/*
 * Checks XmlTreeEntityDecl, which adds one entity declaration to an XmlTreeDTD built without a
 * document. An accepted declaration must save to exactly the expected text and be read back by
 * libxml2 as one declaration; a refused one must leave the DTD empty. A second declaration of a
 * name already declared is refused, and comparison and GetParent are checked on accepted and empty
 * wrappers.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <string>

#include "tests/xml/DtdTestSupport.h"
#include "xml/XmlTreeDTD.h"
#include "xml/XmlTreeEntityDecl.h"

namespace {

class XmlTreeEntityDeclTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dtd.Create(XmlTreeEmptyDocument, "r", "", "")); }

  XmlTreeDTD m_dtd;
};

TEST_F(XmlTreeEntityDeclTest, DeclaresOnlyWhatLoadsAgain) {
  struct Row {
    const char* name;
    int type;
    const char* publicId;
    const char* systemId;
    const char* content;
    const char* saved;  // nullptr: refused
  };
  // Types 1 to 5 save as internal, external, unparsed with NDATA, internal parameter and external
  // parameter entities. Content is escaped only where needed, so % becomes &#x25; and " becomes
  // &quot;, while character and entity references pass through. amp, a name starting with a digit,
  // and types 0 and 6 are refused.
  const Row rows[] = {
      {"e", 1, "", "", "v", "<!ENTITY e \"v\">\n"},
      {"e", 1, "", "", "&#169; &#xA9; &f; 100% \"q\"", "<!ENTITY e \"&#169; &#xA9; &f; 100&#x25; &quot;q&quot;\">\n"},
      {"e", 2, "", "e.xml", "", "<!ENTITY e SYSTEM \"e.xml\">\n"},
      {"e", 2, "-//A//B", "e.xml", "", "<!ENTITY e PUBLIC \"-//A//B\" \"e.xml\">\n"},
      {"e", 3, "", "e.gif", "gif", "<!ENTITY e SYSTEM \"e.gif\" NDATA gif>\n"},
      {"p", 4, "", "", "x", "<!ENTITY % p \"x\">\n"},
      {"p", 5, "", "p.ent", "", "<!ENTITY % p SYSTEM \"p.ent\">\n"},
      {"e", 1, "", "", "a & b", nullptr},  // "&" that starts no reference
      {"e", 1, "", "", "&#xG;", nullptr},
      {"e", 2, "", "", "", nullptr},  // external without a system identifier
      {"e", 2, "<", "e.xml", "", nullptr},
      {"e", 3, "", "e.gif", "", nullptr},  // unparsed without a notation
      {"amp", 1, "", "", "&#38;", nullptr},
      {"e", 6, "", "", "v", nullptr},
      {"e", 0, "", "", "v", nullptr},
      {"1e", 1, "", "", "v", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.name << " " << row.type << " " << row.content);
    // A fresh DTD per row, so a refusal cannot come from an earlier row's declaration.
    XmlTreeDTD dtd;
    ASSERT_TRUE(dtd.Create(XmlTreeEmptyDocument, "r", "", ""));
    XmlTreeEntityDecl declaration;
    EXPECT_EQ(row.saved != nullptr,
              declaration.Create(dtd, row.name, row.type, row.publicId, row.systemId, row.content));
    const std::string saved = SavedDeclarations(dtd);
    EXPECT_EQ(row.saved != nullptr ? row.saved : "", saved);
    if (row.saved != nullptr) {
      EXPECT_EQ(1, DeclarationsLibxmlReads(saved));
    }
  }
}

TEST_F(XmlTreeEntityDeclTest, SecondDeclarationIsRefusedAndComparisonsHold) {
  XmlTreeEntityDecl e, f;
  ASSERT_TRUE(e.Create(m_dtd, "e", 2, "", "e.xml", ""));
  ASSERT_TRUE(f.Create(m_dtd, "f", 2, "", "e.xml", ""));
  XmlTreeEntityDecl again;
  // Redeclaring e, even as another type, is refused and leaves the wrapper empty.
  EXPECT_FALSE(again.Create(m_dtd, "e", 1, "", "", "v"));
  EXPECT_FALSE(again.IsNonEmpty());
  EXPECT_TRUE(e.IsEqual(XmlTreeEntityDecl(e)));
  EXPECT_FALSE(e.IsEqual(f));
  EXPECT_FALSE(e.IsEqual(XmlTreeEmptyEntityDecl));
  EXPECT_TRUE(XmlTreeEntityDecl().IsEqual(XmlTreeEmptyEntityDecl));
  EXPECT_EQ(m_dtd.GetDtdPtr(), e.GetParent().GetDtdPtr());
  EXPECT_FALSE(XmlTreeEmptyEntityDecl.GetParent().IsNonEmpty());
  // Only e and f are saved, in the order declared, so the refused redeclaration changed nothing.
  EXPECT_EQ("<!ENTITY e SYSTEM \"e.xml\">\n<!ENTITY f SYSTEM \"e.xml\">\n", SavedDeclarations(m_dtd));
}

}  // namespace
