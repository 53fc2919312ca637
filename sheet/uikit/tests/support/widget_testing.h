// Helpers for widget tests: the fixed test clock, events in the order a real
// mouse produces them, window-level events (which pass through popup
// handling), grabbing pictures and the output folder for PNGs.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

namespace widgettest {

// The date-time the test clock shows: 15 June 2004, 10:30.
double FixedNow();

// Press, release, double click, release at `pos` of `widget`.
void DoubleClick(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
// Mouse events sent to the widget's window (so popups see them), at `pos`
// in `widget`'s coordinates.
void WindowPress(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
void WindowRelease(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
void WindowClick(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
// Plain events straight to the widget.
void Press(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Move(QWidget* widget, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton);
void Release(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
         const QString& text = QString());
void KeyUp(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void Type(QWidget* widget, const QString& text);

// The widget's picture as it paints itself.
QImage Grab(QWidget* widget);
// The folder test pictures are written to (created on demand).
std::string OutputDir();
// Writes `image` as <OutputDir>/<name>.png; returns the path.
std::string SavePng(const QImage& image, const std::string& name);

// Compares `image` with the reviewed picture `<golden_dir>/<name>.png`: it
// matches when at most `allowed` pixels differ, and a pixel differs when a
// channel is off by more than `tolerance`. With UPDATE_GOLDENS=1 in the
// environment the golden is written from `image` instead (review it by eye
// before committing). A mismatch leaves <name>-actual.png and <name>-diff.png
// (differing pixels in red) in the output folder.
testing::AssertionResult MatchesGolden(const QImage& image, const std::string& golden_dir,
                                       const std::string& name, int tolerance = 0, int allowed = 0);

// A wheel turn of `delta` (120 a notch) at `pos`, with `modifiers`.
void Wheel(QWidget* widget, QPoint pos, int delta,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Exceptions the guard reported since the last call.
std::vector<std::string> TakeReportedExceptions();

}  // namespace widgettest
