/*
 * Helpers for the window tests. They isolate the user folders and environment, prepare a program
 * folder with the shipped files, stand in for the updater, wait on the event loop, take
 * screenshots straight from the X server, and answer or dismiss modal dialogs.
 * InstallGuiTestGuards turns asserts, logged errors and unexpected modal dialogs into test
 * failures. Each AllowModalLoop on the stack adds a predicate to the chain in g_allowModal, which
 * the modal guard consults before failing. RunInModalLoop is the base of DismissModal and
 * CloseModalWith. AnswerMessageBox instead uses WindowManagerView and a timer to find a native
 * message box and send it a real key.
 */
#include "tests/app/GuiTestSupport.h"

#include "tests/app/PrintWxString.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <glib-object.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Saves HOME, the config folder variable (and whether it was set) and the working directory, then
// points both variables into home(). The destructor puts everything back.
IsolatedUserFolders::IsolatedUserFolders() {
  wxGetEnv("HOME", &m_oldHome);
  // The flag lets the destructor unset a variable that was absent, rather than leave it set to an
  // empty value.
  m_hadConfigHome = wxGetEnv("XDG_CONFIG_HOME", &m_oldConfigHome);
  m_oldCwd = wxGetCwd();
  wxSetEnv("HOME", home());
  wxSetEnv("XDG_CONFIG_HOME", home() + "/.config");
}

IsolatedUserFolders::~IsolatedUserFolders() {
  // The working directory is restored as well, so a test that changes it leaves no trace.
  wxSetWorkingDirectory(m_oldCwd);
  wxSetEnv("HOME", m_oldHome);
  if (m_hadConfigHome) {
    wxSetEnv("XDG_CONFIG_HOME", m_oldConfigHome);
  } else {
    wxUnsetEnv("XDG_CONFIG_HOME");
  }
}

TestProgramFolder::TestProgramFolder() {
  // FW_SHIPPED_DATA_DIR: the source folder of the files the program ships.
  for (const char* shipped : {"default_streams.xml", "sync.bvs"}) {
    // With the default options, fs::copy_file throws if the shipped file is missing or the
    // destination already exists.
    fs::copy_file(fs::path(FW_SHIPPED_DATA_DIR) / shipped, fs::path(m_dir.path()) / shipped);
  }
  WriteFileText(m_dir.file(kPlayerArchive), kPlayerArchiveBytes);
  WriteFileText(m_dir.file(kPlayerSkin), kPlayerSkinBytes);
}

WindowTestServices::WindowTestServices() {
  fs::create_directories(folders.home() + "/system");
  // The system config file sets tmpDir to the isolated home, so temporary files stay inside it.
  WriteFileText(systemConfigFile, "[General]\ntmpDir=" + folders.home() + "\n");
}

void SpyEngineSupport::RegisterFilterModules() {
  ++registered;
  // Records how many top-level windows exist at registration, so a test can check when
  // registration happened relative to window creation.
  windowsAtRegistration = static_cast<int>(wxTopLevelWindows.GetCount());
}

void SpyEngineSupport::UnregisterFilterModule() { ++unregistered; }

void WriteStandInUpdater(const std::string& folder) {
  const std::string script = folder + "/webupdater";
  // The script writes its physical working directory and then each argument on its own line to a
  // .part file. It then renames that file to .txt, so a reader never sees a half-written record.
  WriteFileText(script,
                "#!/bin/sh\n"
                "record=\"$(dirname \"$0\")/updater-ran\"\n"
                "{ pwd -P; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > \"$record.part\"\n"
                "mv \"$record.part\" \"$record.txt\"\n");
  // owner_all replaces every permission bit with read, write and execute for the owner, which is
  // enough for the shebang to run.
  fs::permissions(script, fs::perms::owner_all);
}

std::vector<std::string> WaitForStandInUpdater(const std::string& folder) {
  const std::string record = folder + "/updater-ran.txt";
  std::vector<std::string> lines;
  // Waits up to 30 seconds for the record and returns an empty list on timeout.
  if (!YieldUntil([&] { return FileExists(record); }, 30)) return lines;
  const std::string text = ReadFileText(record);
  size_t start = 0;
  // Splits on newlines and drops any text after the last one; the script ends every line with one.
  // For example, "/tmp/x\n--a\n" gives {"/tmp/x", "--a"}.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

void PressButton(wxWindow& window, int id) {
  auto* button = dynamic_cast<wxButton*>(window.FindWindow(id));
  // ASSERT_NE returns from this void function on failure, so no event is sent.
  ASSERT_NE(button, nullptr) << "no button " << id;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  // Sends the click straight to the button's handlers; no real mouse input is involved.
  button->ProcessWindowEvent(click);
}

void FlushPendingDeletions() {
  wxTheApp->ProcessPendingEvents();
  // ProcessIdle lets the toolkit delete the objects queued in wxPendingDelete, which DismissModal
  // and CloseModalWith rely on.
  wxTheApp->ProcessIdle();
}

// Polls done and yields plus sleeps 10 ms between checks. A true first result returns at once.
// With seconds = 0.5, the loop runs about 50 rounds before returning false.
bool YieldUntil(const std::function<bool()>& done, double seconds) {
  wxStopWatch watch;
  while (!done()) {
    if (watch.Time() >= seconds * 1000) return false;
    wxYield();
    wxMilliSleep(10);
  }
  return true;
}

std::string SaveScreenshot(wxWindow* window, const std::string& name) {
  const char* folder = std::getenv("FW_SCREENSHOT_DIR");
  // An unset or empty FW_SCREENSHOT_DIR turns screenshots off; the empty result means nothing was
  // saved.
  if (!folder || !*folder) return std::string();
  fs::create_directories(folder);
  // The pointer off the window: no tool tip covers what the picture is to show.
  wxUIActionSimulator().MouseMove(wxGetDisplaySize().x - 1, wxGetDisplaySize().y - 1);
  window->Raise();
  // Without a window manager nothing else repaints the screen: ask for a full paint and
  // give the display a moment to finish it.
  window->Refresh();
  window->Update();
  // Thirty rounds of yield plus a 10 ms sleep give about 300 ms for the paint.
  for (int i = 0; i < 30; ++i) {
    wxYield();
    wxMilliSleep(10);
  }
  // Read the screen from the X server itself. (The toolkit's screen DC keeps a cached
  // copy of areas it read before, so a second picture of the same place would show what
  // was there the first time.)
  const wxRect area = window->GetScreenRect();
  return SaveScreenArea(area.x, area.y, area.width, area.height, name);
}

std::string SaveScreenArea(int x, int y, int width, int height, const std::string& name) {
  const char* folder = std::getenv("FW_SCREENSHOT_DIR");
  if (!folder || !*folder) return std::string();
  fs::create_directories(folder);
  // Opens a separate connection to the display, closed again before returning.
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::string();
  XImage* pixels = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  std::string path;
  // A failed XGetImage leaves the path empty.
  if (pixels) {
    wxImage picture(width, height);
    // Shifts the mask down to its lowest set bit and scales the masked value to 0..255. For
    // example, a 16-bit red mask 0xF800 shifts by 11 to 0x1F, so the value 16 gives 16*255/31 =
    // 131. A zero mask gives 0.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
      int shift = 0;
      while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
      }
      return static_cast<unsigned char>(mask ? ((pixel >> shift) & mask) * 255 / mask : 0);
    };
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(pixels, column, row);
        picture.SetRGB(column, row, channel(pixel, pixels->red_mask), channel(pixel, pixels->green_mask),
                       channel(pixel, pixels->blue_mask));
      }
    }
    XDestroyImage(pixels);
    path = (fs::path(folder) / (name + ".png")).string();
    // A failed save clears the path, so callers see the same empty result as when screenshots are
    // off.
    if (!picture.SaveFile(path, wxBITMAP_TYPE_PNG)) path.clear();
  }
  XCloseDisplay(display);
  return path;
}

namespace {

// The current chain of allow predicates; while it is empty, every modal dialog counts as
// unexpected.
std::function<bool(wxDialog*)> g_allowModal;

// Names the dialog in failure messages: message boxes by their text and caption, other dialogs by
// class name and title.
wxString Describe(wxDialog* dialog) {
  if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
    return wxString::Format("message box \"%s\" (caption \"%s\")", box->GetMessage(), box->GetCaption());
  }
  return wxString::Format("%s \"%s\"", dialog->GetClassInfo()->GetClassName(), dialog->GetTitle());
}

// The last net under every test: a modal dialog that no test expected would block the
// run; it fails the test and is answered with Cancel instead. Expectations registered
// later by a test (wxTEST_DIALOG) run before this hook.
class UnexpectedModalGuard : public wxModalDialogHook {
 protected:
  int Enter(wxDialog* dialog) override {
    // wxID_NONE lets the dialog run as usual. Any other id makes ShowModal return that id without
    // showing the dialog.
    if (g_allowModal && g_allowModal(dialog)) return wxID_NONE;
    ADD_FAILURE() << "unexpected modal " << Describe(dialog).utf8_string();
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

// Logged errors fail the test; everything else goes to the standard error stream.
class FailOnLoggedErrors : public wxLog {
 protected:
  void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override {
    // Errors and fatal errors fail the test; lower-severity records go through the base
    // formatting, which ends in DoLogTextAtLevel below.
    if (level <= wxLOG_Error) {
      ADD_FAILURE() << "logged error: " << message.utf8_string();
    } else {
      wxLog::DoLogRecord(level, message, info);
    }
  }
  void DoLogTextAtLevel(wxLogLevel, const wxString& message) override {
    fprintf(stderr, "%s\n", static_cast<const char*>(message.utf8_str()));
  }
};

// Turns a toolkit assertion into a non-fatal failure with its location, and the test carries on.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE() << "wx assertion failed at " << file.utf8_string() << ":" << line << " in " << func.utf8_string()
                << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

std::unique_ptr<UnexpectedModalGuard> g_guard;

}  // namespace

// Captures the previous predicate by value and tries the new one first. The destructor restores
// the previous one, so nested objects must end in reverse order, as stack objects do.
AllowModalLoop::AllowModalLoop(std::function<bool(wxDialog*)> allow) : m_outer(g_allowModal) {
  g_allowModal = [outer = m_outer, allow = std::move(allow)](wxDialog* dialog) {
    return allow(dialog) || (outer && outer(dialog));
  };
}

AllowModalLoop::~AllowModalLoop() { g_allowModal = m_outer; }

namespace {

// The window manager's view of the display, read from the X server as any client can.
class WindowManagerView {
 public:
  WindowManagerView() : m_display(XOpenDisplay(nullptr)) {}
  ~WindowManagerView() {
    if (m_display) XCloseDisplay(m_display);
  }
  WindowManagerView(const WindowManagerView&) = delete;
  WindowManagerView& operator=(const WindowManagerView&) = delete;

  // False when the display could not be opened, or when the root window has no 32-bit
  // _NET_SUPPORTING_WM_CHECK property.
  bool managed() { return m_display && !Cardinals(DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK").empty(); }

  // The windows the window manager manages, which it lists on the root window.
  std::vector<Window> clients() {
    std::vector<Window> windows;
    for (unsigned long id : Cardinals(DefaultRootWindow(m_display), "_NET_CLIENT_LIST")) windows.push_back(id);
    return windows;
  }

  bool ownedByThisProcess(Window window) {
    const std::vector<unsigned long> pid = Cardinals(window, "_NET_WM_PID");
    // Only the first _NET_WM_PID item is compared; a window without the property counts as not
    // this process's.
    return !pid.empty() && pid[0] == static_cast<unsigned long>(getpid());
  }

  // Whether the keyboard goes to `window` or to one of its child windows.
  bool hasKeyboard(Window window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // Walks from the focused window up through its parents. A focus of 0 or PointerRoot names no
    // window, and the walk stops at a child of the root.
    while (focus != 0 && focus != PointerRoot) {
      if (focus == window) return true;
      Window root = 0, parent = 0, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(m_display, focus, &root, &parent, &children, &count)) return false;
      if (children) XFree(children);
      if (parent == root) return false;
      focus = parent;
    }
    return false;
  }

  // The title the window manager draws: the window's UTF-8 name, else its plain name.
  wxString title(Window window) {
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    std::string bytes = Property(window, XInternAtom(m_display, "_NET_WM_NAME", False), utf8, 8);
    // Falls back to WM_NAME of any type; either way the bytes are read as UTF-8.
    if (bytes.empty()) bytes = Property(window, XA_WM_NAME, AnyPropertyType, 8);
    return wxString::FromUTF8(bytes);
  }

  // The window with the frame the window manager puts around it, title bar included.
  wxRect frame(Window window) {
    XWindowAttributes attributes;
    int x = 0, y = 0;
    Window child = 0;
    if (!XGetWindowAttributes(m_display, window, &attributes) ||
        !XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child)) {
      return wxRect();
    }
    // A missing property resizes to four zeros, so the frame equals the window. For example, a
    // window at (100,80) of 300x200 with extents 2,2,24,2 gives (98,56) of 304x226.
    std::vector<unsigned long> extents = Cardinals(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    extents.resize(4, 0);
    return wxRect(x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]),
                  attributes.width + static_cast<int>(extents[0] + extents[1]),
                  attributes.height + static_cast<int>(extents[2] + extents[3]));
  }

 private:
  std::vector<unsigned long> Cardinals(Window window, const char* name) {
    std::vector<unsigned long> values;
    if (!m_display) return values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for at most 4096 items; anything past that is ignored.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 4096, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
      const auto* longs = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as longs
      values.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return values;
  }

  std::string Property(Window window, Atom name, Atom wanted, int wantedFormat) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    if (XGetWindowProperty(m_display, window, name, 0, 4096, False, wanted, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == wantedFormat) {
      // With format 8, count is a number of bytes.
      bytes.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return bytes;
  }

  Display* m_display;
};

}  // namespace

// Returns the frame of the first managed window of this process with that exact title. It returns
// an empty rectangle when there is no window manager or no match.
wxRect ManagedFrame(const wxString& title) {
  WindowManagerView view;
  if (!view.managed()) return wxRect();
  for (Window window : view.clients()) {
    if (view.ownedByThisProcess(window) && view.title(window) == title) return view.frame(window);
  }
  return wxRect();
}

ShownMessageBox AnswerMessageBox(int key, const std::function<void()>& show, const std::string& screenshot) {
  ShownMessageBox shown;
  WindowManagerView view;
  if (!view.managed()) {
    // The failure does not stop the call: the poll then never finds the box and gives up after 10
    // seconds.
    ADD_FAILURE() << "no window manager runs on this display (tests/support/under-window-manager.sh runs one)";
  }
  wxDialog* box = nullptr;
  // Lets through only the first message dialog; any other dialog falls to the outer predicates and
  // then to the guard.
  AllowModalLoop allow([&](wxDialog* dialog) {
    if (box || !dynamic_cast<wxMessageDialog*>(dialog)) return false;
    box = dialog;
    return true;
  });
  // The snapshot taken before show() lets the poll pick out the box as a new window owned by this
  // process.
  const std::vector<Window> before = view.managed() ? view.clients() : std::vector<Window>();

  // The box runs its own loop, which the toolkit's timers still reach: they look for it,
  // and answer it once the window manager has given it the keyboard and drawn its frame.
  wxStopWatch watch;
  long focusedAt = -1;
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    Window shownWindow = 0;
    if (view.managed()) {
      for (Window window : view.clients()) {
        if (std::find(before.begin(), before.end(), window) == before.end() && view.ownedByThisProcess(window)) {
          shownWindow = window;
        }
      }
    }
    if (shownWindow && view.hasKeyboard(shownWindow)) {
      // The focus time is recorded once, and the key goes out 150 ms after the box first held the
      // keyboard.
      if (focusedAt < 0) focusedAt = watch.Time();
      if (watch.Time() - focusedAt < 150) return;  // the window manager draws the frame
      poll.Stop();
      shown.tookKeyboard = true;
      shown.title = view.title(shownWindow);
      if (!screenshot.empty()) {
        const wxRect area = view.frame(shownWindow);
        EXPECT_FALSE(SaveScreenArea(area.x, area.y, area.width, area.height, screenshot).empty());
      }
      // The key goes through the X server as real keyboard input, so the native box answers it as
      // it would a user.
      wxUIActionSimulator().Char(key);
      return;
    }
    if (watch.Time() > 10000) {
      poll.Stop();
      ADD_FAILURE() << "the message box " << (shownWindow ? "never took the keyboard" : "did not appear");
      // Closed as its close box would close it.
      if (box && box->GetHandle()) g_signal_emit_by_name(box->GetHandle(), "close");
    }
  });
  poll.Start(20);
  // show() runs the box's modal loop, and the timer fires inside it. The call returns once the box
  // is closed.
  show();
  poll.Stop();
  EXPECT_NE(box, nullptr) << "no message box was shown";
  return shown;
}

wxDialog* RunInModalLoop(const std::function<bool(wxDialog*)>& isExpected,
                         const std::function<void(wxDialog&)>& whileOpen, const std::function<void()>& open) {
  AllowModalLoop allow(isExpected);
  wxDialog* seen = nullptr;
  // The queued call runs once the event loop started by open() handles events. It takes the last
  // top-level window that is a modal dialog accepted by isExpected.
  wxTheApp->CallAfter([&] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(window);
      if (dialog && dialog->IsModal() && isExpected(dialog)) seen = dialog;
    }
    if (!seen) {
      ADD_FAILURE() << "no expected dialog is in its modal loop";
      return;
    }
    // whileOpen must end the modal loop; otherwise the watchdog ends it with Cancel after 20
    // seconds.
    whileOpen(*seen);
  });
  wxTimer watchdog;
  watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ADD_FAILURE() << "the dialog did not end its modal loop";
    if (seen && seen->IsModal()) seen->EndModal(wxID_CANCEL);
  });
  watchdog.StartOnce(20000);
  open();
  watchdog.Stop();
  return seen;
}

bool PressKey(wxWindow& window, int key, int modifiers, const std::function<bool()>& done) {
  wxUIActionSimulator keyboard;
  const wxRect area = window.GetScreenRect();
  // Moves the pointer to the window's centre first and waits for it to get there; that wait's
  // result is ignored.
  if (!area.Contains(wxGetMousePosition())) {
    const wxPoint middle(area.GetLeft() + area.GetWidth() / 2, area.GetTop() + area.GetHeight() / 2);
    keyboard.MouseMove(middle);
    YieldUntil([&] { return wxGetMousePosition() == middle; });
  }
  keyboard.Char(key, modifiers);
  // True only if done becomes true within YieldUntil's default time.
  return YieldUntil(done);
}

int DismissModal(Dismissal how, const std::function<bool(wxDialog*)>& isExpected, const std::function<void()>& open) {
  int endedWith = 0;
  wxDialog* seen = RunInModalLoop(
      isExpected,
      [&](wxDialog& d) {
        if (how == Dismissal::kCloseBox) {
          // Close() sends a close event, as the title bar's close box would.
          d.Close();
        } else {
          PressKey(d, WXK_ESCAPE, 0, [&] { return !d.IsModal(); });
        }
        EXPECT_FALSE(d.IsModal()) << (how == Dismissal::kCloseBox ? "the close box" : "Escape")
                                  << " ends the modal loop";
        // The result stays 0 when no expected dialog was seen.
        endedWith = d.GetReturnCode();
      },
      open);
  EXPECT_NE(seen, nullptr) << "the command opened no dialog";
  if (seen) {
    // The opener must have queued the dialog for deletion. Flushing then deletes it before the
    // next step.
    EXPECT_TRUE(wxPendingDelete.Member(seen)) << "the opener destroys the dialog";
    FlushPendingDeletions();
  }
  return endedWith;
}

int CloseModalWith(int closeId, const std::function<bool(wxDialog*)>& isExpected, const ExpectedDialog& expected,
                   const std::function<void()>& open) {
  int closedWith = 0;
  wxDialog* seen = RunInModalLoop(
      isExpected,
      [&](wxDialog& d) {
        // Checks the dialog's id, title, parent and resize border before pressing the closing
        // button.
        EXPECT_EQ(d.GetId(), expected.id);
        EXPECT_EQ(d.GetTitle(), expected.title);
        EXPECT_EQ(d.GetParent(), expected.parent);
        EXPECT_EQ(d.HasFlag(wxRESIZE_BORDER), expected.resizable);
        PressButton(d, closeId);
        EXPECT_FALSE(d.IsModal()) << "the button " << closeId << " ends the modal loop";
        closedWith = d.GetReturnCode();
      },
      open);
  EXPECT_NE(seen, nullptr) << "the command opened no dialog";
  if (seen) {
    EXPECT_TRUE(wxPendingDelete.Member(seen)) << "the opener destroys the dialog";
    FlushPendingDeletions();
  }
  return closedWith;
}

void InstallGuiTestGuards() {
  wxSetAssertHandler(FailOnAssert);
  // SetActiveTarget returns the previous target, which is deleted here; RemoveGuiTestGuards
  // deletes this one the same way.
  delete wxLog::SetActiveTarget(new FailOnLoggedErrors);
  g_guard = std::make_unique<UnexpectedModalGuard>();
  g_guard->Register();
}

void RemoveGuiTestGuards() {
  // Unregisters before destroying, so the toolkit holds no pointer to a deleted hook.
  if (g_guard) g_guard->Unregister();
  g_guard.reset();
  delete wxLog::SetActiveTarget(nullptr);
}
