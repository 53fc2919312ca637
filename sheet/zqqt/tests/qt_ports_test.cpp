/*
 * Checks the Qt ports one at a time. The screen must report a positive resolution. The clipboard
 * keeps a binary private format and UTF-8 text side by side until it is cleared. The shell refuses
 * text that is no URL, including an empty one.
 */
#include "zqqt/qt_ports.h"

#include <gtest/gtest.h>

namespace zqqt {
namespace {

TEST(QtPorts, ScreenReportsAPositiveResolution) {
  QtScreenInfo screen;
  EXPECT_GT(screen.PixelsPerInch(), 0);
}

TEST(QtPorts, ClipboardRoundTripsPrivateAndTextFormats) {
  QtClipboard clipboard;
  // The explicit length of 7 keeps the embedded zero byte, where a plain literal would end the
  // string.
  std::string payload("TPF0\0\x01\xFF", 7);
  clipboard.SetData({{"application/x-kit-test", payload}, {"text/plain", "行高"}});
  EXPECT_TRUE(clipboard.HasFormat("application/x-kit-test"));
  EXPECT_EQ(clipboard.GetData("application/x-kit-test"), payload);
  EXPECT_EQ(clipboard.GetData("text/plain"), "行高");
  clipboard.Clear();
  EXPECT_FALSE(clipboard.HasFormat("application/x-kit-test"));
  EXPECT_EQ(clipboard.GetData("application/x-kit-test"), std::nullopt);
}

TEST(QtPorts, ShellRefusesTextThatIsNoUrl) {
  QtShell shell;
  EXPECT_FALSE(shell.OpenUrl("not a url"));
  EXPECT_FALSE(shell.OpenUrl(""));
}

}  // namespace
}  // namespace zqqt
