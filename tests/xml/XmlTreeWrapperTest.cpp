/*
 * Tests the shared lifetime of the wrappers around libxml2 structures. Each wrapper of a node or
 * document adds to a count kept in the wrapped structure's own slot, which CountOf reads. The heap
 * probe counts live libxml2 allocations against a baseline taken in SetUp, so a test can see
 * exactly when a tree is freed. The tests release wrappers in every order, assign over them and
 * replace subtrees, and check that walk temporaries give back their counts and that empty wrappers
 * change nothing. Other checks cover class registration with the toolkit's runtime type info and
 * release messages appearing only under the xmltree trace mask.
 */
#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <wx/arrstr.h>
#include <wx/log.h>
#include <wx/object.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tests/app/PrintWxString.h"
#include "tests/xml/LibxmlHeapProbe.h"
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

namespace {

class XmlTreeWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { m_baseline = LibxmlHeapProbe::Live(); }
  size_t Baseline() const { return m_baseline; }

  static XmlTreeNode Element(const XmlTreeNode& parent, const wxString& name) { return parent.AddElementChild(name); }

 private:
  size_t m_baseline = 0;
};

// The count is stored as an integer inside the pointer-sized slot; a wrapper without a slot counts
// as 0.
long CountOf(const XmlTreeWrapper& w) {
  void** slot = w.GetWrapperCountPtr();
  return slot == nullptr ? 0 : static_cast<long>(reinterpret_cast<std::intptr_t>(*slot));
}

TEST_F(XmlTreeWrapperTest, DocumentIsFreedWithItsLastWrapper) {
  std::optional<XmlTreeDocument> a(std::in_place), c(std::in_place);
  a->Create("1.0");
  XmlTreeDocument b(*a);
  *c = *a;
  // a, b and c share one document, so its count is 3.
  EXPECT_EQ(3, CountOf(b));
  const size_t built = LibxmlHeapProbe::Live();
  EXPECT_GT(built, Baseline());
  a.reset();
  c.reset();
  EXPECT_EQ(1, CountOf(b));
  // Dropping two of the three wrappers frees nothing.
  EXPECT_EQ(built, LibxmlHeapProbe::Live());
  // Releasing the last wrapper frees the document and empties the wrapper, bringing the heap back
  // to the baseline.
  b.DestroyIfUnlinked();
  EXPECT_FALSE(b.IsNonEmpty());
  EXPECT_EQ(Baseline(), LibxmlHeapProbe::Live());
}

TEST_F(XmlTreeWrapperTest, SelfAssignmentKeepsTheOnlyWrappersNode) {
  XmlTreeNode node;
  node.CreateUnlinked(1, XmlTreeEmptyDocument, "alone", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  XmlTreeNode& same = node;
  // Assigning the wrapper to itself must keep the count at 1 instead of dropping it and freeing
  // the only node.
  node = same;
  ASSERT_TRUE(node.IsNonEmpty());
  EXPECT_EQ(1, CountOf(node));
  EXPECT_EQ("alone", node.GetName());
}

TEST_F(XmlTreeWrapperTest, AssigningOverTheLastWrapperFreesAnUnlinkedNodeAtOnceButNotALinkedOne) {
  XmlTreeDocument doc;
  doc.Create("1.0");
  XmlTreeNode root;
  root.CreateRootElement(doc, "root", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);

  XmlTreeNode holder;
  holder.CreateUnlinked(1, XmlTreeEmptyDocument, "loose", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  const size_t withLoose = LibxmlHeapProbe::Live();
  holder = root;
  // holder was the only wrapper of an unlinked node, so assigning root over it frees that node at
  // once.
  EXPECT_LT(LibxmlHeapProbe::Live(), withLoose);

  XmlTreeNode child = Element(root, "child");
  const size_t withChild = LibxmlHeapProbe::Live();
  xmlNode* raw = child.GetNodePtr();
  child = root;
  // child is linked under root, so dropping its last wrapper frees nothing.
  EXPECT_EQ(withChild, LibxmlHeapProbe::Live());
  EXPECT_EQ(nullptr, raw->_private);  // count 0, still in the tree
  EXPECT_EQ("child", root.GetChildren().GetName());
}

TEST_F(XmlTreeWrapperTest, WalkTemporariesGiveTheirCountsBack) {
  XmlTreeDocument doc;
  doc.Create("1.0");
  XmlTreeNode root;
  root.CreateRootElement(doc, "root", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  XmlTreeNode first = Element(root, "first");
  XmlTreeNode second = Element(root, "second");
  first.AddProperty("k", "v");
  // Each block below makes a wrapper from a walk and lets it go, including through the base-node
  // class; the counts afterwards must match.
  const std::array<long, 3> before = {CountOf(root), CountOf(first), CountOf(second)};
  { XmlTreeNode n = first.GetNext(); }
  { XmlTreeNode c = root.GetChildren(); }
  { XmlTreeProperty p = first.GetProperties(); }
  { XmlTreeNode f = root.FindChild("second", "", 0, true, true); }
  { XmlTreeBaseNode b = XmlTreeBaseNode(root).GetChildren(); }
  const std::array<long, 3> after = {CountOf(root), CountOf(first), CountOf(second)};
  EXPECT_EQ(before, after);
  // An attribute reached only by a walk temporary ends with its slot reset to null.
  EXPECT_EQ(nullptr, first.GetNodePtr()->properties->_private);
}

// Every order of letting go of the wrappers of one tree: each wrapper stays
// readable until it goes, and the tree is freed exactly when the last one goes.
TEST_F(XmlTreeWrapperTest, WrappersMayBeReleasedInAnyOrder) {
  // Starting from the sorted order, next_permutation steps through all 5! = 120 orders before
  // returning false.
  std::array<int, 5> order = {0, 1, 2, 3, 4};
  int orders = 0;
  do {
    SCOPED_TRACE(::testing::Message() << "order " << order[0] << order[1] << order[2] << order[3] << order[4]);
    std::optional<XmlTreeDocument> doc(std::in_place);
    std::optional<XmlTreeNode> child, grandchild;
    std::optional<XmlTreeProperty> attribute;
    std::optional<XmlTreeNamespace> ns;
    {
      doc->Create("1.0");
      XmlTreeNode root;
      root.CreateRootElement(*doc, "root", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
      ns.emplace(root.AddNamespace("p", "urn:p"));
      child.emplace(root.AddElementChild("child"));
      grandchild.emplace(child->AddElementChild("grandchild"));
      attribute.emplace(grandchild->AddProperty("k", "v"));
    }
    const std::array<std::function<bool()>, 5> readable = {
        [&] { return !doc || doc->GetRoot().GetName() == "root"; },
        [&] { return !child || child->GetName() == "child"; },
        [&] { return !grandchild || grandchild->GetName() == "grandchild"; },
        [&] { return !attribute || attribute->GetValue() == "v"; }, [&] { return !ns || ns->GetURI() == "urn:p"; }};
    const std::array<std::function<void()>, 5> release = {[&] { doc.reset(); }, [&] { child.reset(); },
                                                          [&] { grandchild.reset(); }, [&] { attribute.reset(); },
                                                          [&] { ns.reset(); }};
    for (size_t step = 0; step < order.size(); ++step) {
      // Before each release, every wrapper still held must read its value and the tree must still
      // be allocated.
      for (const auto& check : readable) ASSERT_TRUE(check());
      ASSERT_GT(LibxmlHeapProbe::Live(), Baseline());
      release[order[step]]();
    }
    // After the last of the five goes, the heap is back at the baseline whatever the order.
    EXPECT_EQ(Baseline(), LibxmlHeapProbe::Live());
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(120, orders);
}

TEST_F(XmlTreeWrapperTest, ReplacedSubtreeIsFreedOnlyAfterEveryWrapperInsideItGoes) {
  XmlTreeDocument doc;
  doc.Create("1.0");
  XmlTreeNode root;
  root.CreateRootElement(doc, "root", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  XmlTreeNode child = root.AddElementChild("child");
  std::optional<XmlTreeNode> grandchild(child.AddElementChild("grandchild"));
  std::optional<XmlTreeProperty> attribute(grandchild->AddProperty("k", "v"));
  XmlTreeNode other;
  other.CreateUnlinked(1, doc, "other", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  const size_t before = LibxmlHeapProbe::Live();

  child.Replace(other);  // child now refers to "other"; the old child is out of the tree
  EXPECT_EQ("other", child.GetName());
  EXPECT_EQ("other", root.GetChildren().GetName());
  // The old child and its contents are kept while wrappers inside them remain.
  EXPECT_EQ(before, LibxmlHeapProbe::Live());
  EXPECT_EQ("grandchild", grandchild->GetName());
  grandchild.reset();
  EXPECT_EQ(before, LibxmlHeapProbe::Live());
  EXPECT_EQ("v", attribute->GetValue());
  attribute.reset();
  // Only when the attribute's wrapper, the last one inside the old subtree, goes is that subtree
  // freed.
  EXPECT_LT(LibxmlHeapProbe::Live(), before);
}

TEST_F(XmlTreeWrapperTest, NodeWrapperMayOutliveItsDocumentWrapper) {
  XmlTreeNode root;  // declared first, so destroyed after the document wrapper
  {
    XmlTreeDocument doc;
    doc.Create("1.0");
    root.CreateRootElement(doc, "root", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  }
  EXPECT_EQ("root", root.GetName());
  // The node wrapper still reaches its document after the document wrapper is gone.
  EXPECT_EQ("root", root.GetDocument().GetRoot().GetName());
  root.DestroyIfUnlinked();
  // Releasing the node wrapper here frees the whole tree, document included.
  EXPECT_EQ(Baseline(), LibxmlHeapProbe::Live());
}

TEST_F(XmlTreeWrapperTest, LooseNodeKeepsTheDocumentItWasMadeFor) {
  std::optional<XmlTreeDocument> doc(std::in_place);
  doc->Create("1.0");
  XmlTreeNode loose;
  loose.CreateUnlinked(1, *doc, "loose", "", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
  doc.reset();
  // The document stays allocated while the loose node made for it is held.
  EXPECT_GT(LibxmlHeapProbe::Live(), Baseline());
  loose.DestroyIfUnlinked();  // frees the node, then the document it read
  EXPECT_EQ(Baseline(), LibxmlHeapProbe::Live());
}

TEST_F(XmlTreeWrapperTest, EveryClassIsRegisteredUnderItsNameAndBase) {
  struct Row {
    const char* name;
    const char* base;
    bool creatable;
  };
  // Each class must be found by name and report its base. wxCreateDynamicObject must make it only
  // when creatable is set, which is false for the two classes derived straight from wxObject.
  const Row rows[] = {{"XmlTreeWrapper", "wxObject", false},
                      {"XmlTreeDocument", "XmlTreeWrapper", true},
                      {"XmlTreeBaseNode", "XmlTreeWrapper", true},
                      {"XmlTreeNode", "XmlTreeBaseNode", true},
                      {"XmlTreeProperty", "XmlTreeWrapper", true},
                      {"XmlTreeNamespace", "XmlTreeWrapper", true},
                      {"XmlTreeDTD", "XmlTreeWrapper", true},
                      {"XmlTreeElemDecl", "XmlTreeBaseNode", true},
                      {"XmlTreeAttrDecl", "XmlTreeBaseNode", true},
                      {"XmlTreeEntityDecl", "XmlTreeBaseNode", true},
                      {"XmlTreeHelpWrapper", "wxObject", false},
                      {"XmlTreeEnumeration", "XmlTreeHelpWrapper", true},
                      {"XmlTreeElemContent", "XmlTreeHelpWrapper", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const wxClassInfo* info = wxClassInfo::FindClass(row.name);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(wxString(row.base), wxString(info->GetBaseClassName1()));
    std::unique_ptr<wxObject> made(wxCreateDynamicObject(row.name));
    EXPECT_EQ(row.creatable, made != nullptr);
    // Help wrappers have no count, so only emptiness is checked; counted wrappers must also start
    // unlinked.
    if (auto* uncounted = dynamic_cast<XmlTreeHelpWrapper*>(made.get())) {
      EXPECT_FALSE(uncounted->IsNonEmpty());
    } else if (made) {
      auto* wrapper = dynamic_cast<XmlTreeWrapper*>(made.get());
      ASSERT_NE(nullptr, wrapper);
      EXPECT_FALSE(wrapper->IsNonEmpty());
      EXPECT_TRUE(wrapper->IsUnlinked());
    }
  }
}

TEST_F(XmlTreeWrapperTest, EmptyWrappersStayEmptyAndDestroyingThemChangesNothing) {
  XmlTreeNode empty;
  empty.DestroyIfUnlinked();
  XmlTreeNode copy(XmlTreeEmptyNode);
  // Adding a reference to an empty wrapper has no effect, so it stays empty.
  copy.AddWrapperRef();
  EXPECT_FALSE(copy.IsNonEmpty());
  EXPECT_TRUE(copy.IsSame(XmlTreeEmptyNode));
  EXPECT_FALSE(XmlTreeEmptyDocument.IsNonEmpty());
  EXPECT_FALSE(XmlTreeEmptyNode.IsNonEmpty());
  EXPECT_FALSE(XmlTreeEmptyProperty.IsNonEmpty());
  EXPECT_FALSE(XmlTreeEmptyNamespace.IsNonEmpty());
  EXPECT_FALSE(XmlTreeEmptyBaseNode.IsNonEmpty());
  EXPECT_FALSE(XmlTreeEmptyDTD.IsNonEmpty());
  EXPECT_FALSE(XmlTreeEmptyEnumeration.IsNonEmpty());
  EXPECT_FALSE(XmlTreeEmptyElemDecl.IsNonEmpty());
  EXPECT_FALSE(XmlTreeEmptyAttrDecl.IsNonEmpty());
  EXPECT_FALSE(XmlTreeEmptyEntityDecl.IsNonEmpty());
  EXPECT_FALSE(XmlTreeEmptyElemContent.IsNonEmpty());
  // The empty node has no count slot.
  EXPECT_EQ(nullptr, XmlTreeEmptyNode.GetWrapperCountPtr());
  EXPECT_EQ(Baseline(), LibxmlHeapProbe::Live());
}

// Switches the layer's trace on or off and records what is traced, for its own life;
// then the masks and the log target are as they were.
class TraceRecorder : public wxLog {
 public:
  // The current masks are saved and this object made the active log target before the masks are
  // cleared; only xmltree is added when on.
  explicit TraceRecorder(bool on) : m_masks(wxLog::GetTraceMasks()), m_previous(wxLog::SetActiveTarget(this)) {
    wxLog::ClearTraceMasks();
    if (on) wxLog::AddTraceMask("xmltree");
  }
  // Restores the saved masks and the previous log target, so later tests see logging as before.
  ~TraceRecorder() override {
    wxLog::ClearTraceMasks();
    for (const wxString& mask : m_masks) wxLog::AddTraceMask(mask);
    wxLog::SetActiveTarget(m_previous);
  }
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  std::vector<wxString> texts;

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override {
    // Only trace-level records are kept.
    if (level == wxLOG_Trace) texts.push_back(text);
  }

 private:
  const wxArrayString m_masks;
  wxLog* const m_previous;
};

TEST_F(XmlTreeWrapperTest, ReleasesAreDescribedOnlyWhileTheirTraceIsOn) {
#if !wxUSE_LOG_TRACE
  // Without trace support none of the expected messages could appear.
  GTEST_SKIP() << "this build of the toolkit has no tracing";
#endif
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "trace on" : "trace off");
    TraceRecorder trace(on);
    XmlTreeDocument doc;
    doc.Create("1.0");
    XmlTreeNode root;
    root.CreateRootElement(doc, "root", XmlTreeEmptyNamespace, XmlTreeEmptyProperty);
    XmlTreeDocument copy(doc);
    // Messages from building the tree are dropped, so only the three releases are compared.
    trace.texts.clear();
    copy.DestroyIfUnlinked();
    root.DestroyIfUnlinked();
    doc.DestroyIfUnlinked();
    // The copy's release keeps the document since doc still holds it, and the root is kept because
    // it is linked. The last document wrapper then frees the tree; with the trace off nothing is
    // recorded.
    const std::vector<wxString> expected =
        on ? std::vector<
                 wxString>{"(xmltree) XmlTreeDocument::DestroyIfUnlinked - NOT destroyed (because refcount is 1)",
                           "(xmltree) XmlTreeNode::DestroyIfUnlinked - NOT destroyed (because linked)",
                           "(xmltree) XmlTreeDocument::DestroyIfUnlinked - destroyed"}
           : std::vector<wxString>{};
    EXPECT_EQ(trace.texts, expected);
    EXPECT_EQ(Baseline(), LibxmlHeapProbe::Live());
  }
}

}  // namespace
