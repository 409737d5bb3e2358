#pragma once

#include "app/core/AppPaths.h"
#include "app/core/AppServices.h"
#include "app/core/EngineSupport.h"
#include "frameWellCommon/desktop/ConfigStore.h"
#include "tests/app/RecordingWebBrowser.h"
#include "tests/app/ScriptedPrompts.h"
#include "tests/support/TestFiles.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class wxDialog;
class wxWindow;

// Support for the window tests, which run in one process on a real X display (Xvfb).

// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder and remembers the current
// directory, for the time of one test; puts all three back afterwards.
class IsolatedUserFolders {
 public:
  IsolatedUserFolders();
  ~IsolatedUserFolders();
  IsolatedUserFolders(const IsolatedUserFolders&) = delete;
  IsolatedUserFolders& operator=(const IsolatedUserFolders&) = delete;

  const std::string& home() const { return m_home.path(); }

 private:
  TestTempDir m_home;  // removed after the variables are back
  wxString m_oldHome;
  wxString m_oldConfigHome;
  bool m_hadConfigHome = false;
  wxString m_oldCwd;
};

// A program folder of its own for one test, holding what the program ships beside its
// executable (the default stream profiles and the audio-only data file) and stand-ins
// for the player's files the user installs there, so a window starts as the installed
// program does. Writable, so the window's own saves land here too.
class TestProgramFolder {
 public:
  static constexpr const char* kPlayerArchive = "framewell.jar";
  static constexpr const char* kPlayerArchiveBytes = "a stand-in for the player's archive";
  static constexpr const char* kPlayerSkin = "framewell_tb1.jpg";
  static constexpr const char* kPlayerSkinBytes = "a stand-in for the player's toolbar skin";

  TestProgramFolder();

  const std::string& path() const { return m_dir.path(); }
  std::string file(const std::string& name) const { return m_dir.file(name); }

 private:
  TestTempDir m_dir;
};

// Counts the source-filter module calls, and how many top-level windows existed when the
// modules were registered; calls nothing in the engine.
class SpyEngineSupport : public EngineSupport {
 public:
  void RegisterFilterModules() override;
  void UnregisterFilterModule() override;

  int registered = 0;
  int unregistered = 0;
  int windowsAtRegistration = -1;
};

// What a window test gives the main window: user folders of its own, strict scripted
// prompts (a box the test did not expect fails it), the configuration in those folders,
// spied engine services, a program folder of its own, a browser that only records and
// no media back end. The configuration's read-only fallback file (in the same folders)
// names the home folder as the temporary-files directory, so a window starts without
// asking for one while the user's own file stays as the test leaves it.
struct WindowTestServices {
  WindowTestServices();

  IsolatedUserFolders folders;
  TestProgramFolder programFolder;
  ScriptedPrompts prompts;
  SpyEngineSupport engine;
  RecordingWebBrowser browser;
  const std::string systemConfigFile = folders.home() + "/system/Framewell Professional3.conf";
  ConfigStore config{ConfigStore::UserFilePath("Brightmoor Works", "Framewell Professional3"), systemConfigFile};
  AppPaths paths{programFolder.path(), programFolder.path(),
                 folders.home() + "/.local/share/Brightmoor Works/Framewell Professional3"};
  AppServices services{prompts, config, engine, paths, browser, false};
};

// A stand-in for the updater program, "webupdater" in `folder`: a script that records
// its current directory and then its arguments, one a line, in "updater-ran.txt" beside
// itself.
void WriteStandInUpdater(const std::string& folder);
// What the stand-in recorded, once it has run (it runs on its own: this waits for it,
// letting the window's events through); empty when it did not run within 30 seconds.
std::vector<std::string> WaitForStandInUpdater(const std::string& folder);

// Clicks the button `id` inside `window` the way the button itself reports a click; fails
// the test when there is no such button.
void PressButton(wxWindow& window, int id);

// Lets the pending deletions of destroyed windows happen, as the event loop would.
void FlushPendingDeletions();

// Lets the display catch up: yields until `done` holds or `seconds` passed; whether it
// held.
bool YieldUntil(const std::function<bool()>& done, double seconds = 2.0);

// Writes what the window shows on the screen as a PNG into the folder named by
// FW_SCREENSHOT_DIR (the build folder's "screenshots"); returns the file path, empty when
// the picture could not be taken.
std::string SaveScreenshot(wxWindow* window, const std::string& name);
// The same for an area of the screen, in screen coordinates: what any window there
// shows, the toolkit's or not.
std::string SaveScreenArea(int x, int y, int width, int height, const std::string& name);

// While one exists, a modal dialog for which `allow` answers true runs its real modal
// loop instead of being refused by the process-wide guard. They nest: one made inside the
// loop of a dialog another allows adds its own dialogs until it goes.
class AllowModalLoop {
 public:
  explicit AllowModalLoop(std::function<bool(wxDialog*)> allow);
  ~AllowModalLoop();
  AllowModalLoop(const AllowModalLoop&) = delete;
  AllowModalLoop& operator=(const AllowModalLoop&) = delete;

 private:
  std::function<bool(wxDialog*)> m_outer;
};

// What a message box of the toolkit's own showed on the screen.
struct ShownMessageBox {
  bool tookKeyboard = false;  // it appeared and the window manager gave it the keyboard
  wxString title;             // its title, which the window manager draws in its title bar
};

// Runs `show`, which must show one message box of the toolkit's own (the program's
// prompts, not a test's script), and lets the box run for real. Once the box has the
// keyboard, keeps a picture of it with its title bar as `screenshot` (when a name is
// given) and answers it as a user does: presses `key` (Return: its focused button). A box
// that does not take the keyboard within ten seconds fails the test and is closed. Needs
// the window manager the window tests run under.
ShownMessageBox AnswerMessageBox(int key, const std::function<void()>& show, const std::string& screenshot = {});

// Runs `open`, a command that shows a dialog modally, and lets the dialog `isExpected`
// accepts run its real modal loop; inside that loop it runs `whileOpen` with the dialog,
// which must end the loop. A watchdog ends a loop that would otherwise never end, and
// fails the test. Returns the dialog that was open (possibly destroyed by now), or null
// when `open` opened none.
wxDialog* RunInModalLoop(const std::function<bool(wxDialog*)>& isExpected,
                         const std::function<void(wxDialog&)>& whileOpen, const std::function<void()>& open);

// The dialog a command of a window is expected to open.
struct ExpectedDialog {
  int id;
  wxString title;
  wxWindow* parent;
  bool resizable;
};

// Runs `open`, a command that must show a dialog `isExpected` accepts modally; inside its
// loop checks the dialog against `expected`, then presses its button `closeId`, which must
// end the loop. Checks that the opener destroys the dialog, and lets that deletion happen.
// Returns the code the loop ended with; 0 when no dialog was opened.
int CloseModalWith(int closeId, const std::function<bool(wxDialog*)>& isExpected, const ExpectedDialog& expected,
                   const std::function<void()>& open);

// Presses `key` (with `modifiers`) on the keyboard, through the X server, for the window
// under the pointer: the pointer is moved into `window` first (without a window manager
// the keyboard goes where the pointer is). Then lets the display deliver it until `done`
// holds; whether it did within two seconds.
bool PressKey(wxWindow& window, int key, int modifiers, const std::function<bool()>& done);

// How a user ends a dialog other than with one of its buttons.
enum class Dismissal { kCloseBox, kEscapeKey };

// Runs `open`, a command that must show a dialog `isExpected` accepts modally, and ends
// its loop the way given: the close box (the close request the window manager sends) or
// the Escape key pressed on the keyboard. Checks that the loop ended and that the opener
// destroys the dialog. Returns the code the loop ended with; 0 when no dialog was opened.
int DismissModal(Dismissal how, const std::function<bool(wxDialog*)>& isExpected, const std::function<void()>& open);

// The rectangle on the screen of this process's top-level window titled `title` as the
// window manager shows it, its frame and title bar included; empty when the window
// manager shows no such window. Needs the window manager the window tests run under.
wxRect ManagedFrame(const wxString& title);

// Installs the process-wide guards: wx assertions and logged errors become test failures,
// and every modal dialog no expectation took fails the test and is dismissed. Call once,
// after the toolkit started.
void InstallGuiTestGuards();
void RemoveGuiTestGuards();
