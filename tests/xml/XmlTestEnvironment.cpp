// Process set-up of the XML tests: the toolkit's base library, libxml2's parser
// (initialised once, cleaned up at the end so the leak checkers see only real
// leaks), and a log target that records every warning or error the layer logs.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <wx/init.h>
#include <wx/log.h>

#include "tests/xml/RecordingLog.h"

namespace {

class XmlTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(wxInitialize());
    xmlInitParser();
    m_previous = wxLog::SetActiveTarget(&RecordingLog::Instance());
  }
  void TearDown() override {
    wxLog::SetActiveTarget(m_previous);
    xmlCleanupParser();
    wxUninitialize();
  }

 private:
  wxLog* m_previous = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new XmlTestEnvironment);

}  // namespace
