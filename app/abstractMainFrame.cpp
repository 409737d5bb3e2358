/*
 * Ties the main window's start-up and shutdown engine calls to the injected services, and reads
 * the temporary directory from the stored configuration.
 */
#include "app/abstractMainFrame.h"

#include "app/ConfigStore.h"
#include "app/EngineSupport.h"
#include "engine/aeEvent.h"

abstractMainFrame::abstractMainFrame(AppServices& services)
    : m_services(services), m_utils(services.prompts, services.browser) {}

abstractMainFrame::~abstractMainFrame() = default;

void abstractMainFrame::initEngineSupport() {
  m_services.engine.RegisterFilterModules();
  // Created only after registration, so finishedEvent() stays null until this runs.
  m_finishedEvent = std::make_unique<aeEvent>(true, "finishedEvent");
}

void abstractMainFrame::unregisterFilterModule() { m_services.engine.UnregisterFilterModule(); }

// Returns the stored text as it stands, possibly empty; `parent` is unused.
wxString abstractMainFrame::getTempDir(wxWindow* /*parent*/) { return m_services.config.TmpDir(); }
