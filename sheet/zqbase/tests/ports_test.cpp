/*
 * Tests the recording and in-memory implementations of the platform ports. RecordingCanvas
 * measures with fixed metrics and logs drawing calls and Save/Restore; RecordingPrinter logs the
 * document and keeps one page canvas per page. The ports are installed with SetPorts, which
 * returns the previous set so a test can put it back.
 */
#include "zqbase/ports.h"

#include <gtest/gtest.h>

#include "zqbase/exceptions.h"

namespace zqbase {
namespace {

TEST(RecordingCanvas, MeasuresWithFixedMetricsAndWrapsWords) {
  RecordingCanvas canvas;
  // Fixed metrics of 7 pixels per character and 13 per line: four characters make 28, "abc" makes
  // 21.
  EXPECT_EQ(canvas.TextExtent("行高ab"), (Size{28, 13}));
  Rect r{0, 0, 50, 65535};
  // 50 px holds 7 characters: "one two" fits, "three" wraps.
  int32_t h = canvas.DrawText("one two three", r, kTextWordBreak | kTextCalcRect);
  EXPECT_EQ(h, 26);
  EXPECT_EQ(r.bottom, 26);
  Rect single{0, 0, 10, 10};
  canvas.DrawText("abc", single, kTextCalcRect);
  EXPECT_EQ(single, (Rect{0, 0, 21, 13}));
  // Calls with kTextCalcRect only measure, so nothing is logged.
  EXPECT_TRUE(canvas.Log().empty());  // measuring draws nothing

  canvas.brush.color = clRed;
  canvas.FillRect({1, 2, 3, 4});
  Rect t{0, 0, 100, 20};
  canvas.DrawText("x", t, kTextCenter);
  // brush=FF is clRed in its low-byte-red form, and flags=1 is kTextCenter as logged.
  EXPECT_EQ(canvas.Log(), (std::vector<std::string>{"FillRect (1,2,3,4) brush=FF",
                                                    "DrawText \"x\" (0,0,100,20) flags=1"}));
}

// Save keeps brush, pen, font and transparent_text; a Restore with nothing saved changes nothing
// yet is still logged.
TEST(RecordingCanvas, RestoreBringsBackWhatSaveKept) {
  RecordingCanvas canvas;
  canvas.brush.color = clRed;
  canvas.pen.width = 3;
  canvas.font.style = fsBold;
  canvas.Save();
  canvas.brush = Brush{clBlue, BrushStyle::kClear, {}};
  canvas.pen.width = 1;
  canvas.font.style = 0;
  canvas.transparent_text = true;
  canvas.Restore();
  EXPECT_EQ(canvas.brush, (Brush{clRed, BrushStyle::kSolid, {}}));
  EXPECT_EQ(canvas.pen.width, 3);
  EXPECT_EQ(canvas.font.style, fsBold);
  EXPECT_FALSE(canvas.transparent_text);
  canvas.Restore();  // nothing saved: nothing changes
  EXPECT_EQ(canvas.brush.color, clRed);
  EXPECT_EQ(canvas.Log(), (std::vector<std::string>{"Save", "Restore", "Restore"}));
}

TEST(RecordingPrinter, LogsTheDocumentAndKeepsOnePageCanvasPerPage) {
  RecordingPrinter printer;
  EXPECT_EQ(printer.PrinterCount(), 1);
  // The page canvas exists only between BeginDoc and EndDoc, and a second BeginDoc inside a
  // document raises.
  EXPECT_THROW(printer.PageCanvas(), EPrinter);
  printer.BeginDoc("Sheet");
  printer.PageCanvas().FillRect({0, 0, 1, 1});
  printer.NewPage();
  EXPECT_THROW(printer.BeginDoc("again"), EPrinter);
  printer.EndDoc();
  EXPECT_EQ(printer.Log(), (std::vector<std::string>{"BeginDoc Sheet", "NewPage", "EndDoc"}));
  ASSERT_EQ(printer.PageCount(), 2);
  EXPECT_EQ(printer.Page(0).Log().size(), 1u);
  EXPECT_FALSE(printer.Page(0).IsRaster());
  // Each page canvas is vector, not raster, at 600 pixels per inch.
  EXPECT_EQ(printer.Page(1).PixelsPerInch(), 600);
}

TEST(RecordingPrinter, NoPrinterRaisesTheDefaultPrinterError) {
  // With no printer, Metrics and BeginDoc raise EPrinter with the default-printer message.
  RecordingPrinter printer(std::nullopt);
  EXPECT_EQ(printer.PrinterCount(), 0);
  try {
    printer.Metrics();
    FAIL();
  } catch (const EPrinter& e) {
    EXPECT_STREQ(e.what(), "There is no default printer currently selected");
  }
  EXPECT_THROW(printer.BeginDoc("x"), EPrinter);
}

TEST(Ports, DefaultsUntilInstalledAndMemoryClipboard) {
  Ports& ports = CurrentPorts();
  // Before anything is installed, the defaults report no printer, 96 pixels per inch, and a shell
  // that opens nothing.
  EXPECT_EQ(ports.printer->PrinterCount(), 0);
  EXPECT_EQ(ports.screen->PixelsPerInch(), 96);
  EXPECT_FALSE(ports.shell->OpenUrl("http://example.com"));

  MemoryClipboard clipboard;
  RecordingShell shell;
  FixedScreenInfo screen(120);
  // A null entry keeps the current printer, and the returned set is restored at the end so later
  // tests see the defaults.
  Ports previous = SetPorts({nullptr, &clipboard, &shell, &screen});
  EXPECT_EQ(CurrentPorts().screen->PixelsPerInch(), 120);
  EXPECT_EQ(CurrentPorts().printer->PrinterCount(), 0);  // null keeps the default
  CurrentPorts().clipboard->SetData({{"application/x-a", "abc"}, {"text/plain", "t"}});
  EXPECT_TRUE(clipboard.HasFormat("text/plain"));
  EXPECT_EQ(clipboard.GetData("application/x-a"), "abc");
  // SetData replaces all formats rather than merging, so "application/x-a" is gone afterwards.
  clipboard.SetData({{"text/plain", "u"}});  // replaces everything
  EXPECT_FALSE(clipboard.HasFormat("application/x-a"));
  EXPECT_EQ(clipboard.GetData("nope"), std::nullopt);
  CurrentPorts().shell->OpenUrl("mailto:a@b");
  EXPECT_EQ(shell.Opened(), std::vector<std::string>{"mailto:a@b"});
  SetPorts(previous);
  EXPECT_EQ(CurrentPorts().screen->PixelsPerInch(), 96);
}

}  // namespace
}  // namespace zqbase
