/*
 * Tests XmlTreeDTD and the document calls that use it: creating and comparing DTDs from a name and
 * identifiers, installing the well-known XHTML and MathML doctypes, validating against internal or
 * external subsets, saving declarations to strings, files and failing streams, loading them from
 * files, and releasing wrappers in any order. SetUp records libxml2's live allocations and
 * RecordingLog's count of serious messages. TearDown fails any test in which that count rose.
 * Tests that compare Live with Baseline at their end show that everything they made was freed.
 * Documents come from ParsedDocument and WithRoot, and saved text from SavedDocument and
 * SavedDeclarations.
 */
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <wx/mstream.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/TestFiles.h"
#include "tests/xml/DtdTestSupport.h"
#include "tests/xml/FailingOutputStream.h"
#include "tests/xml/LibxmlHeapProbe.h"
#include "tests/xml/RecordingLog.h"
#include "xml/XmlTreeAttrDecl.h"
#include "xml/XmlTreeDTD.h"
#include "xml/XmlTreeDocument.h"
#include "xml/XmlTreeElemContent.h"
#include "xml/XmlTreeElemDecl.h"
#include "xml/XmlTreeEntityDecl.h"
#include "xml/XmlTreeEnumeration.h"
#include "xml/XmlTreeNamespace.h"
#include "xml/XmlTreeNode.h"
#include "xml/XmlTreeProperty.h"

namespace {

// The DOCTYPE line for the XHTML 1.0 Strict DTD, compared verbatim against saved text.
const char kStrictDoctype[] =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";

class XmlTreeDTDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the test makes anything, so a later Live equal to it means every allocation
    // made since has been freed.
    m_baseline = Live();
    m_serious = RecordingLog::Instance().Serious();
  }
  // Compares counts, not messages: a single serious message logged during the test raises the
  // count and fails it.
  void TearDown() override { EXPECT_EQ(m_serious, RecordingLog::Instance().Serious()) << "the layer logged"; }
  size_t Baseline() const { return m_baseline; }
  // libxml2 keeps a copy of its last error message until the next one.
  static size_t Live() {
    // Resetting first frees any stored error message, so an error raised during the test is not
    // counted as a live allocation.
    xmlResetLastError();
    return LibxmlHeapProbe::Live();
  }

  // The root's wrapper goes out of scope here while the returned document keeps the element, so
  // GetRoot still finds it.
  static XmlTreeDocument WithRoot(const wxString& name) {
    XmlTreeDocument doc;
    doc.Create("1.0");
    XmlTreeNode root;
    root.CreateRootElement(doc, name, XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
    return doc;
  }

  // Tests pass Content("", 1) for character-only content, which the saved text shows as (#PCDATA).
  static XmlTreeElemContent Content(const wxString& name, int type, int occurrence = 1) {
    XmlTreeElemContent content;
    content.Create(name, type, occurrence);
    return content;
  }

  TestTempDir m_dir;

 private:
  size_t m_baseline = 0;
  int m_serious = 0;
};

// The node types of the document's children, in order (as libxml2 holds them).
std::string ChildTypes(const XmlTreeDocument& doc) {
  // Reads the raw xmlDoc's children list, so the DTD node counts among the children; only the
  // first number goes without a comma, so three children give "a,b,c".
  std::string types;
  for (xmlNode* n = reinterpret_cast<xmlNode*>(doc.GetDocPtr())->children; n != nullptr; n = n->next)
    types += (types.empty() ? "" : ",") + std::to_string(n->type);
  return types;
}

size_t Occurrences(const std::string& text, const std::string& fragment) {
  size_t count = 0;
  // Searching again from one past each hit also counts overlapping occurrences: "aaa" holds "aa"
  // twice.
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
  return count;
}

// Each row creates a DTD with no document and checks the result and every getter; a refused DTD
// stays empty and reports no name or identifiers.
TEST_F(XmlTreeDTDTest, IdentifiersDecidePublicAndSystem) {
  struct Row {
    const char* name;
    const char* publicId;
    const char* systemId;
    bool made;
    bool isPublic;
    bool isSystem;
    const char* externalId;   // as GetExternalID gives it
    const char* systemIdGot;  // as GetSystemID gives it
  };
  // Per the rows, a system identifier alone makes a system DTD; adding a public one makes it
  // public, and GetSystemID is then empty; a public identifier alone makes it neither and is not
  // reported. Refused: an empty name, a name starting with a digit, "<" in a public identifier,
  // and a system identifier holding both kinds of quote.
  const Row rows[] = {
      {"r", "", "", true, false, false, "", ""},
      {"r", "", "r.dtd", true, false, true, "", "r.dtd"},
      {"r", "-//A//B", "r.dtd", true, true, false, "-//A//B", ""},
      {"r", "-//A//B", "", true, false, false, "", ""},
      {"p:r", "", "a [b] 'c'.dtd", true, false, true, "", "a [b] 'c'.dtd"},
      // Refused: they would be written into a DOCTYPE that does not load.
      {"", "", "r.dtd", false, false, false, "", ""},
      {"1r", "", "r.dtd", false, false, false, "", ""},
      {"r", "-//A<B", "r.dtd", false, false, false, "", ""},
      {"r", "", "it's \"here\".dtd", false, false, false, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.name << " / " << row.publicId << " / " << row.systemId);
    XmlTreeDTD dtd;
    EXPECT_EQ(row.made, dtd.Create(XmlTreeEmptyDocument, row.name, row.publicId, row.systemId));
    EXPECT_EQ(row.made, dtd.IsNonEmpty());
    EXPECT_EQ(row.isPublic, dtd.IsPublic());
    EXPECT_EQ(row.isSystem, dtd.IsSystem());
    EXPECT_EQ(row.externalId, dtd.GetExternalID());
    EXPECT_EQ(row.systemIdGot, dtd.GetSystemID());
    EXPECT_EQ(row.made ? row.name : "", dtd.GetName());
  }
  XmlTreeDTD dtd;
  // The setters refuse what creation would refuse, such as a name with spaces or a public
  // identifier with braces, and accept the rest.
  ASSERT_TRUE(dtd.Create(XmlTreeEmptyDocument, "r", "", ""));
  EXPECT_FALSE(dtd.IsOk());  // a name alone says nothing
  EXPECT_TRUE(dtd.SetSystemID("r.dtd"));
  EXPECT_TRUE(dtd.IsOk());
  EXPECT_FALSE(dtd.SetName("not a name"));
  EXPECT_FALSE(dtd.SetExternalID("{x}"));
  EXPECT_TRUE(dtd.SetExternalID("-//A//B"));
  EXPECT_TRUE(dtd.IsPublic());
  // Clearing the public identifier makes the DTD a system one again, since r.dtd is still set as
  // its system identifier.
  EXPECT_TRUE(dtd.SetExternalID(""));
  EXPECT_TRUE(dtd.IsSystem());
  EXPECT_TRUE(dtd.SetName("s"));
  EXPECT_EQ("s", dtd.GetName());
}

TEST_F(XmlTreeDTDTest, EqualityComparesNameAndTheIdentifiersAsTheyAreGiven) {
  auto make = [](const char* name, const char* publicId, const char* systemId) {
    XmlTreeDTD dtd;
    dtd.Create(XmlTreeEmptyDocument, name, publicId, systemId);
    return dtd;
  };
  // Two empty wrappers are equal, and an empty one never equals a made one, in either order.
  EXPECT_TRUE(XmlTreeDTD().IsEqual(XmlTreeEmptyDTD));
  EXPECT_FALSE(make("r", "", "a.dtd").IsEqual(XmlTreeEmptyDTD));
  EXPECT_FALSE(XmlTreeEmptyDTD.IsEqual(make("r", "", "a.dtd")));
  EXPECT_TRUE(make("r", "", "a.dtd").IsEqual(make("r", "", "a.dtd")));
  EXPECT_FALSE(make("r", "", "a.dtd").IsEqual(make("R", "", "a.dtd")));
  EXPECT_FALSE(make("r", "", "a.dtd").IsEqual(make("r", "", "b.dtd")));
  // A public DTD's system identifier is not its GetSystemID, so it is not compared.
  EXPECT_TRUE(make("r", "-//A//B", "a.dtd").IsEqual(make("r", "-//A//B", "b.dtd")));
  // The public identifier itself is compared, so DTDs that differ only in it are unequal.
  EXPECT_FALSE(make("r", "-//A//B", "a.dtd").IsEqual(make("r", "-//A//C", "a.dtd")));
}

// The DOCTYPE goes after leading nodes such as a comment, directly before the root, and a second
// call replaces it instead of adding another.
TEST_F(XmlTreeDTDTest, WellKnownDtdGoesRightBeforeTheRootOrIsTheOnlyChild) {
  {
    XmlTreeDocument doc = ParsedDocument("<!--c--><html/>");
    doc.UseXhtml1StrictDtd();
    EXPECT_EQ("8,14,1", ChildTypes(doc));  // comment, DTD, root
    doc.UseXhtml1StrictDtd();              // again: still one DOCTYPE
    const std::string saved = SavedDocument(doc);
    // libxml2 writes a document that declares XHTML in XHTML's own way.
    EXPECT_EQ(0u, saved.find(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--c-->\n") + kStrictDoctype +
                             "\n<html"))
        << saved;

    // Read back by libxml2 itself: one internal subset with the identifiers.
    xmlDoc* raw = xmlReadMemory(saved.data(), static_cast<int>(saved.size()), nullptr, nullptr, XML_PARSE_NONET);
    ASSERT_NE(nullptr, raw);
    // intSubset is the DOCTYPE as libxml2 parsed it, so its ExternalID shows the public identifier
    // survived the save.
    ASSERT_NE(nullptr, raw->intSubset);
    EXPECT_STREQ("-//W3C//DTD XHTML 1.0 Strict//EN", reinterpret_cast<const char*>(raw->intSubset->ExternalID));
    // Freed by hand because no wrapper owns the raw document; otherwise Live would not return to
    // Baseline.
    xmlFreeDoc(raw);
  }
  {
    // With no root, the DTD becomes the only child, and it takes the name html from the well-known
    // DTD.
    XmlTreeDocument empty;
    empty.Create("1.0");
    empty.UseXhtml1StrictDtd();
    EXPECT_EQ("14", ChildTypes(empty));
    EXPECT_EQ("html", empty.GetDtd().GetName());
  }
  // Both documents went out of scope at the end of their blocks, so everything they allocated,
  // their DTDs included, must be freed by now.
  EXPECT_EQ(Baseline(), Live());
}

TEST_F(XmlTreeDTDTest, EachWellKnownDtdReplacesTheOneBefore) {
  struct Row {
    // std::function lets each member function pointer be called as use(doc).
    std::function<void(XmlTreeDocument&)> use;
    const char* name;
    const char* publicId;
    const char* systemId;
  };
  const Row rows[] = {
      {&XmlTreeDocument::UseMathML2Dtd, "math", "-//W3C//DTD MathML 2.0//EN",
       "http://www.w3.org/Math/DTD/mathml2/mathml2.dtd"},
      {&XmlTreeDocument::UseXhtml1StrictDtd, "html", "-//W3C//DTD XHTML 1.0 Strict//EN",
       "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"},
      {&XmlTreeDocument::UseXhtml1TransitionalDtd, "html", "-//W3C//DTD XHTML 1.0 Transitional//EN",
       "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd"},
      {&XmlTreeDocument::UseXhtml1FramesetDtd, "html", "-//W3C//DTD XHTML 1.0 Frameset//EN",
       "http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd"},
  };
  // One document takes all four DTDs in turn, so each must replace the last: one DOCTYPE, its own
  // name and identifiers, still right before the root.
  XmlTreeDocument doc = WithRoot("html");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.publicId);
    row.use(doc);
    const std::string saved = SavedDocument(doc);
    EXPECT_EQ(1u, Occurrences(saved, "<!DOCTYPE"));
    EXPECT_NE(std::string::npos, saved.find(std::string("<!DOCTYPE ") + row.name + " PUBLIC \"" + row.publicId +
                                            "\" \"" + row.systemId + "\">"))
        << saved;
    EXPECT_EQ("14,1", ChildTypes(doc));
  }
  doc.LinkDtd(XmlTreeEmptyDTD);  // changes nothing
  EXPECT_EQ("html", doc.GetDtd().GetName());
  EXPECT_EQ("14,1", ChildTypes(doc));
  // Frees the document now rather than at scope end, so the heap check after it can see everything
  // back at Baseline.
  doc.DestroyIfUnlinked();
  EXPECT_EQ(Baseline(), Live());
}

// The second argument picks the subset: per the cases, 1 validates against the internal subset and
// 0 against the external one.
TEST_F(XmlTreeDTDTest, ValidatesAgainstTheSubsetAsked) {
  const std::string subset = "<!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a (#PCDATA)>]>";
  {
    // A sentinel shows that a valid document leaves the error text untouched, while an invalid one
    // appends to it instead of replacing it.
    wxString errors = "sentinel:";
    EXPECT_TRUE(ParsedDocument(subset + "<r><a>x</a></r>").ValidateDtd(&errors, 1));
    EXPECT_EQ("sentinel:", errors);
  }
  {
    wxString errors = "sentinel:";
    EXPECT_FALSE(ParsedDocument(subset + "<r><b/></r>").ValidateDtd(&errors, 1));
    EXPECT_TRUE(errors.StartsWith("sentinel:"));  // appended to
    EXPECT_NE(wxString::npos, errors.find("b")) << errors;
    // A null error pointer is allowed; the return value alone reports the failure.
    EXPECT_FALSE(ParsedDocument(subset + "<r><b/></r>").ValidateDtd(nullptr, 2));
  }
  EXPECT_FALSE(ParsedDocument(subset + "<r><a>x</a></r>").ValidateDtd(nullptr, 0));  // no external subset

  // Only an external subset: asked for the internal one there is none.
  XmlTreeDocument doc = WithRoot("r");
  XmlTreeDTD external;
  // Made on the document rather than on XmlTreeEmptyDocument, this DTD becomes its external
  // subset, not its internal one.
  ASSERT_TRUE(external.Create(doc, "r", "", "r.dtd"));
  ASSERT_TRUE(external.AddElemDecl("r", 1, XmlTreeEmptyElemContent));
  EXPECT_FALSE(doc.ValidateDtd(nullptr, 1));
  EXPECT_TRUE(doc.ValidateDtd(nullptr, 2));
  EXPECT_TRUE(doc.ValidateDtd(nullptr, 0));
  EXPECT_EQ(std::string::npos, SavedDocument(doc).find("DOCTYPE"));  // an external subset is not written
}

TEST_F(XmlTreeDTDTest, SavesTheDeclarationsAloneWhateverTheirSize) {
  // The name and identifiers, brackets included, never reach the saved text: only declarations are
  // written.
  XmlTreeDTD dtd;
  ASSERT_TRUE(dtd.Create(XmlTreeEmptyDocument, "r", "-//A//B", "a[b].dtd"));
  ASSERT_TRUE(dtd.AddElemDecl("a", 3, Content("", 1)));
  EXPECT_EQ("<!ELEMENT a (#PCDATA)>\n", SavedDeclarations(dtd));

  // Far beyond one of libxml2's write chunks, with "]>" inside entity values.
  std::string expected = "<!ELEMENT a (#PCDATA)>\n";
  // Each value holds "]>", which must come through verbatim, and the number in each name keeps
  // every entity distinct, so none is a duplicate.
  for (int i = 0; i < 400; ++i) {
    const std::string name = "e" + std::to_string(i);
    ASSERT_TRUE(dtd.AddEntityDecl(name, 1, "", "", "x]>y " + name));
    expected += "<!ENTITY " + name + " \"x]>y " + name + "\">\n";
  }
  // Guards the premise: if the text stayed under 8192 bytes, this part would not test large
  // output.
  ASSERT_GT(expected.size(), 8192u);
  EXPECT_EQ(expected, SavedDeclarations(dtd));

  const std::string path = m_dir.file("r.dtd");
  ASSERT_TRUE(dtd.SaveFile(path, 1));
  EXPECT_EQ(expected, ReadFileText(path));
  // 401 is the 400 entities plus the element declaration, all read back by libxml2.
  EXPECT_EQ(401, DeclarationsLibxmlReads(ReadFileText(path)));

  // A stream that fails at once or halfway makes SaveStream report -1 rather than a partial count.
  for (size_t capacity : {size_t{0}, expected.size() / 2}) {
    FailingOutputStream out(capacity);
    EXPECT_EQ(-1, dtd.SaveStream(out, 0));
  }
  XmlTreeDTD nameOnly;
  nameOnly.Create(XmlTreeEmptyDocument, "r", "", "");
  // A DTD with a name and no declarations saves as empty text.
  EXPECT_EQ("", SavedDeclarations(nameOnly));
  wxMemoryOutputStream unused;
  // An empty wrapper cannot save: -1 for a stream, false for a file.
  EXPECT_EQ(-1, XmlTreeEmptyDTD.SaveStream(unused, 0));
  EXPECT_FALSE(XmlTreeEmptyDTD.SaveFile(m_dir.file("empty.dtd"), 0));
}

TEST_F(XmlTreeDTDTest, LoadingTakesThePlaceNameAndIdentifiersOfTheDtdItReplaces) {
  // Built, not loaded: a file naming an outside DTD is refused.
  XmlTreeDocument doc = ParsedDocument("<r><a>x</a></r>");
  // Made on doc and then linked, dtd is the document's internal subset, so the load below replaces
  // that subset where it stands.
  XmlTreeDTD dtd;
  ASSERT_TRUE(dtd.Create(doc, "r", "", "r.dtd"));
  doc.LinkDtd(dtd);
  const std::string path = m_dir.file("r.dtd");
  WriteFileText(path, "<!ELEMENT r (a)>\n<!ELEMENT a (#PCDATA)>\n");
  wxString errors = "sentinel:";
  // The load keeps the name r and the system identifier of the DTD it replaces, and the document
  // still holds the same DTD, which now saves with the file's declarations inside the DOCTYPE.
  ASSERT_TRUE(dtd.LoadFile(path, &errors));
  EXPECT_EQ("sentinel:", errors);
  EXPECT_EQ("r", dtd.GetName());
  EXPECT_EQ("r.dtd", dtd.GetSystemID());
  EXPECT_EQ(dtd.GetDtdPtr(), doc.GetDtd().GetDtdPtr());
  EXPECT_TRUE(doc.ValidateDtd(nullptr, 1));
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r SYSTEM \"r.dtd\" [\n"
      "<!ELEMENT r (a)>\n<!ELEMENT a (#PCDATA)>\n]>\n<r>\n    <a>x</a>\n</r>\n",
      SavedDocument(doc));

  // Loaded into an empty wrapper: no document's name to take.
  XmlTreeDTD loose;
  // With no document, the loaded DTD is named "none" and has no identifiers, yet IsOk holds,
  // unlike a freshly made DTD that has only a name.
  ASSERT_TRUE(loose.LoadFile(path, nullptr));
  EXPECT_TRUE(loose.IsOk());
  EXPECT_EQ("none", loose.GetName());
  EXPECT_FALSE(loose.IsPublic());
  EXPECT_FALSE(loose.IsSystem());
}

TEST_F(XmlTreeDTDTest, FailedLoadKeepsTheDtdAndSaysWhy) {
  enum Errors { kUntouched, kReplaced, kAppended };
  struct Row {
    const char* label;
    const char* content;  // nullptr: no such file
    Errors errors;
    const char* mentions;
  };
  // A missing file and one holding only whitespace fail without touching the errors; an empty file
  // replaces them with "Invalid size"; a malformed declaration appends libxml2's message, which
  // names MixedContentDecl.
  const Row rows[] = {
      {"missing", nullptr, kUntouched, ""},
      {"empty", "", kReplaced, "Invalid size"},
      {"broken", "<!ELEMENT a (#PCDATA>\n", kAppended, "MixedContentDecl"},
      {"no declarations", "  \n", kUntouched, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    XmlTreeDocument doc = ParsedDocument("<!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>");
    // dtd wraps the document's own internal subset, so the checks below see directly whether a
    // failed load disturbed it.
    XmlTreeDTD dtd = doc.GetDtd();
    const std::string path = m_dir.file(std::string(row.label) + ".dtd");
    // The missing row writes no file at all.
    if (row.content != nullptr) WriteFileText(path, row.content);
    wxString errors = "sentinel:";
    EXPECT_FALSE(dtd.LoadFile(path, &errors));
    if (row.errors == kUntouched) {
      EXPECT_EQ("sentinel:", errors);
    } else if (row.errors == kReplaced) {
      EXPECT_EQ(row.mentions, errors);
    } else {
      EXPECT_TRUE(errors.StartsWith("sentinel:")) << errors;
      EXPECT_NE(wxString::npos, errors.find(row.mentions)) << errors;
    }
    EXPECT_EQ(dtd.GetDtdPtr(), doc.GetDtd().GetDtdPtr());
    EXPECT_NE(std::string::npos, SavedDocument(doc).find("<!DOCTYPE r [\n<!ELEMENT r EMPTY>\n]>"));
  }
}

TEST_F(XmlTreeDTDTest, LoadsAnExternalSubsetOnlyFromASystemIdentifier) {
  const std::string path = m_dir.file("ext.dtd");
  WriteFileText(path, "<!ELEMENT r EMPTY>\n");
  XmlTreeDocument doc = WithRoot("r");
  XmlTreeDTD external;
  // The system identifier is the real path of the file, so LoadExternal can read it from disk.
  ASSERT_TRUE(external.Create(doc, "r", "", path));
  EXPECT_FALSE(doc.ValidateDtd(nullptr, 0));
  ASSERT_TRUE(external.LoadExternal(nullptr));
  EXPECT_EQ(wxString(path), external.GetSystemID());
  EXPECT_TRUE(doc.ValidateDtd(nullptr, 0));  // the loaded DTD is the external subset now
  // The document has no internal subset, so asking to validate against one still fails.
  EXPECT_FALSE(doc.ValidateDtd(nullptr, 1));

  XmlTreeDTD publicDtd;
  publicDtd.Create(XmlTreeEmptyDocument, "r", "-//A//B", path);
  wxString errors = "sentinel";
  // A public DTD is refused, and errors is replaced by a fixed message rather than appended to the
  // sentinel.
  EXPECT_FALSE(publicDtd.LoadExternal(&errors));
  EXPECT_EQ("PUBLIC DTD loading not supported.", errors);
  EXPECT_FALSE(XmlTreeDTD().LoadExternal(&errors));
}

// The DTD, held as a document's internal subset, its external subset, or by no
// document, and three declarations: every order of letting go of the wrappers
// keeps each readable until it goes and frees everything with the last one.
TEST_F(XmlTreeDTDTest, WrappersMayBeReleasedInAnyOrder) {
  // For each of the three ways of holding the DTD, every one of the 120 orders of releasing the
  // five wrappers is tried.
  enum Held { kInternal, kExternal, kFreeStanding };
  for (Held held : {kInternal, kExternal, kFreeStanding}) {
    SCOPED_TRACE(held);
    // Starting sorted, next_permutation visits each order of 0 to 4 once and returns false after
    // the last, which ends the do-while loop.
    std::array<int, 5> order = {0, 1, 2, 3, 4};
    do {
      SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2] << order[3] << order[4]);
      // optional lets each wrapper be destroyed at a chosen moment through reset.
      std::optional<XmlTreeDocument> doc(WithRoot("r"));
      std::optional<XmlTreeDTD> dtd(std::in_place);
      std::optional<XmlTreeElemDecl> element(std::in_place);
      std::optional<XmlTreeAttrDecl> attribute(std::in_place);
      std::optional<XmlTreeEntityDecl> entity(std::in_place);
      {
        // made ends with the block, so afterwards the DTD is held by the copy in dtd, and also by
        // the document in the internal and external cases.
        XmlTreeDTD made;
        made.Create(held == kExternal ? *doc : XmlTreeEmptyDocument, "r", "", "r.dtd");
        if (held == kInternal) doc->LinkDtd(made);
        *dtd = made;
      }
      ASSERT_TRUE(element->Create(*dtd, "r", 3, Content("", 1)));
      ASSERT_TRUE(attribute->Create(*dtd, "r", "k", XmlTreeEmptyNamespace, 1, 3, "", XmlTreeEmptyEnumeration));
      ASSERT_TRUE(entity->Create(*dtd, "e", 1, "", "", "v"));
      // A check passes once its wrapper is gone, so only live wrappers are read; reading through a
      // declaration's GetParent shows the DTD is still there for it.
      const std::array<std::function<bool()>, 5> readable = {
          [&] { return !doc || doc->GetRoot().GetName() == "r"; },
          [&] { return !dtd || dtd->GetSystemID() == "r.dtd"; },
          [&] { return !element || element->GetParent().GetName() == "r"; },
          [&] { return !attribute || attribute->GetParent().GetSystemID() == "r.dtd"; },
          [&] { return !entity || entity->GetParent().GetName() == "r"; }};
      const std::array<std::function<void()>, 5> release = {[&] { doc.reset(); }, [&] { dtd.reset(); },
                                                            [&] { element.reset(); }, [&] { attribute.reset(); },
                                                            [&] { entity.reset(); }};
      for (int step : order) {
        for (const auto& check : readable) ASSERT_TRUE(check());
        // Before each release something is still held, so the heap must be above Baseline; after
        // the last release it must be back at Baseline.
        ASSERT_GT(Live(), Baseline());
        release[step]();
      }
      EXPECT_EQ(Baseline(), Live());
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

// A replaced subset goes, and the document's entity references, in its tree or in
// nodes made for it, stop pointing into it.
TEST_F(XmlTreeDTDTest, ReplacingTheSubsetLeavesNoReferenceIntoTheOldOne) {
  // m is referenced both in content and in an attribute value, so the tree points into the old
  // subset in two places.
  std::optional<XmlTreeDocument> doc(ParsedDocument(
      "<!DOCTYPE r [<!ELEMENT r (b)*><!ELEMENT b (#PCDATA)><!ENTITY m \"<b>x</b>\">]><r>&m;<b k=\"&m;\">y</b></r>"));
  ASSERT_EQ("r", doc->GetDtd().GetName());
  // Copies the root's first child, the reference to m, for the document without linking it
  // anywhere.
  XmlTreeNode loose = doc->GetRoot().GetChildren().DeepCopy(*doc);  // a copy of the reference, not linked
  ASSERT_TRUE(loose.IsNonEmpty());
  // This wrapper keeps the old subset alive after it is replaced, until the wrapper is reset.
  std::optional<XmlTreeEntityDecl> oldEntity(XmlTreeEntityDecl(
      reinterpret_cast<xmlEntity*>(xmlGetDocEntity(doc->GetDocPtr(), reinterpret_cast<const xmlChar*>("m")))));
  ASSERT_TRUE(oldEntity->IsNonEmpty());

  XmlTreeDTD replacement;
  ASSERT_TRUE(replacement.Create(XmlTreeEmptyDocument, "r", "", ""));
  // The replacement declares elements only, with no entity m, so every reference to m loses its
  // declaration.
  ASSERT_TRUE(replacement.AddElemDecl("r", 4, Content("b", 2, 3)));
  ASSERT_TRUE(replacement.AddElemDecl("b", 3, Content("", 1)));
  doc->LinkDtd(replacement);
  EXPECT_EQ(replacement.GetDtdPtr(), doc->GetDtd().GetDtdPtr());
  EXPECT_EQ("14,1", ChildTypes(*doc));
  EXPECT_EQ("r", oldEntity->GetParent().GetName());  // still readable, out of the document
  oldEntity.reset();                                 // the old subset goes now

  wxString errors;
  // Results are not checked: validation, the later copying and the saving must only get through
  // references whose subset is gone.
  doc->ValidateDtd(&errors, 1);  // walks into entity references
  // Linking the loose copy adds a reference that was not in the tree when the subset was replaced.
  ASSERT_TRUE(doc->GetRoot().AddChild(loose));
  doc->ValidateDtd(&errors, 1);
  XmlTreeNode copy = doc->GetRoot().DeepCopy(XmlTreeEmptyDocument);
  EXPECT_NE("<failed>", SavedDocument(*doc));
  doc.reset();
  // copy and loose were never linked to the document, so each is freed by hand before the heap
  // check.
  copy.DestroyIfUnlinked();
  loose.DestroyIfUnlinked();
  replacement.DestroyIfUnlinked();
  EXPECT_EQ(Baseline(), Live());
}

TEST_F(XmlTreeDTDTest, LinkingAnotherDocumentsDtdMovesIt) {
  std::optional<XmlTreeDocument> first(ParsedDocument("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>"));
  std::optional<XmlTreeDocument> second(WithRoot("r"));
  XmlTreeDTD moved = first->GetDtd();
  // Linking the first document's DTD to the second takes it out of the first, which then saves
  // with no DOCTYPE.
  second->LinkDtd(moved);
  EXPECT_FALSE(first->GetDtd().IsNonEmpty());
  EXPECT_EQ(std::string::npos, SavedDocument(*first).find("DOCTYPE"));
  EXPECT_NE(std::string::npos, SavedDocument(*second).find("<!DOCTYPE r [\n<!ENTITY e \"x\">\n]>"));
  EXPECT_EQ(moved.GetDtdPtr(), second->GetDtd().GetDtdPtr());
  // Once linked to second, moved is no longer unlinked, so DestroyIfUnlinked leaves it alone after
  // first goes, and second can still read its name.
  EXPECT_FALSE(moved.IsUnlinked());
  first.reset();
  moved.DestroyIfUnlinked();
  EXPECT_EQ("r", second->GetDtd().GetName());
  second.reset();
  EXPECT_EQ(Baseline(), Live());
}

}  // namespace
