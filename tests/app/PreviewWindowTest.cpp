// The capture preview on the window tests' X display: a window of its own titled and
// classed "Framewell Preview", 320 x 200, showing the test camera's picture (kept as a
// screenshot), taken down by its close box, and its thread gone once the preview stops.
#include "engine/sources/PreviewWindow.h"

#include "engine/aeEngineFactory.h"
#include "engine/sources/aeDirectShowAVCaptureSource.h"
#include "tests/app/GuiTestSupport.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedCaptureDevices.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

// Last: the X headers define macros (None, Status) that clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The windows below `window` with this title.
int WindowsTitledBelow(Display* display, Window window, const char* title) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  int found = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) && name) {
        if (std::strcmp(name, title) == 0) ++found;
        XFree(name);
      }
      found += WindowsTitledBelow(display, children[i], title);
    }
    if (children) XFree(children);
  }
  return found;
}

// Top-level windows on the display with this title, also where the window manager has put
// them inside the frames it draws.
int WindowsTitled(const char* title) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return -1;
  const int found = WindowsTitledBelow(display, DefaultRootWindow(display), title);
  XCloseDisplay(display);
  return found;
}

// Presses the window's close box, as the window manager tells a window to close.
void PressCloseBox(unsigned long handle) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = handle;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, handle, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
}

}  // namespace

TEST(PreviewWindowTest, ShowsTheLivePictureInItsOwnWindowUntilClosedOrStopped) {
  ScopedCaptureDevices devices;
  devices.addCamera("Test Camera", 320, 240, "25");
  aeEngineFactory factory;
  auto source = std::make_unique<aeDirectShowAVCaptureSource>(factory.context());
  source->setVideoDeviceIndex(0);
  source->setPreviewEnabled(true);
  source->build();
  source->startPreview();
  ASSERT_TRUE(source->isPreviewing());

  PreviewWindow& preview = PreviewWindow::instance();
  ASSERT_TRUE(preview.windowShown());
  EXPECT_EQ(preview.windowTitle(), "Framewell Preview");
  int32_t width = 0, height = 0;
  preview.windowSize(&width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  const unsigned long handle = preview.windowHandle();
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(Eventually([&] { return preview.picturesDrawn() > 5; }));
  EXPECT_EQ(WindowsTitled("Framewell Preview"), 1);

  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XClassHint hint;
  ASSERT_NE(XGetClassHint(display, handle, &hint), 0);
  EXPECT_STREQ(hint.res_class, "Framewell Preview");
  XFree(hint.res_name);
  XFree(hint.res_class);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, handle, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  XCloseDisplay(display);

  const std::string shot = SaveScreenArea(x, y, width, height, "PreviewWindow");
  ASSERT_FALSE(shot.empty());
  wxImage picture(shot, wxBITMAP_TYPE_PNG);
  ASSERT_TRUE(picture.IsOk());
  // The test pattern is bright and many-coloured: far from a black window.
  long bright = 0;
  for (int row = 0; row < picture.GetHeight(); row += 4)
    for (int column = 0; column < picture.GetWidth(); column += 4)
      if (picture.GetRed(column, row) + picture.GetGreen(column, row) + picture.GetBlue(column, row) > 150) ++bright;
  EXPECT_GT(bright, (picture.GetHeight() / 4) * (picture.GetWidth() / 4) / 3);

  // The close box takes the window down; the preview's thread waits for its stop.
  PressCloseBox(handle);
  EXPECT_TRUE(Eventually([&] { return !preview.windowExists(); }));
  EXPECT_FALSE(preview.visible());
  EXPECT_EQ(WindowsTitled("Framewell Preview"), 0);
  EXPECT_TRUE(preview.isRunning());
  EXPECT_TRUE(source->isPreviewing());
  preview.setVisible(true);

  source->stopPreview();
  EXPECT_FALSE(preview.isRunning());
  EXPECT_FALSE(preview.windowExists());
  EXPECT_EQ(WindowsTitled("Framewell Preview"), 0);
}
