/*
 * Draws the about pictures at run time with QPainter and puts them into the data module's two
 * image sets, one four-colour palette per style, so both styles get the same shapes in different
 * colours. The about dialog is built on the framework's base about dialog and shown modally by the
 * about service. The data module sits in a function-local static pointer that Load sets and Unload
 * resets, so DataModule returns null outside that span.
 */
#include "about_box.h"

#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "qnframework/context.h"
#include "qnframeworkqt/frame.h"

namespace qnabout {
namespace {

// Four colours per style: deep and light drive the gradients and outlines, card fills the card
// face and accent fills the chip.
struct Palette {
  QColor deep, light, card, accent;
};

// A wide banner: a sky gradient, waves, and a stylised card with its chip.
QImage DrawTitle(const Palette& p) {
  // 440 by 96 pixels; the sky gradient below covers the whole image, so it needs no clearing
  // first.
  QImage image(440, 96, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&image);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 440, 96);
  sky.setColorAt(0, p.deep);
  sky.setColorAt(1, p.light);
  g.fillRect(image.rect(), sky);
  // Three wave bands, each 12 pixels lower (y 60, 72, 84) and more opaque (alpha 70, 110, 150),
  // each filled down to the bottom edge so a later band lies over the earlier ones.
  for (int i = 0; i < 3; ++i) {
    QPainterPath wave;
    int y = 60 + i * 12;
    wave.moveTo(0, y);
    // Segments 55 wide start at x 0 through 440, so the last one runs past the right edge and the
    // image clips it; each peak sits 14 pixels above the band, less 3 per band.
    for (int x = 0; x <= 440; x += 55) wave.quadTo(x + 27, y - 14 + i * 3, x + 55, y);
    wave.lineTo(440, 96);
    wave.lineTo(0, 96);
    QColor c = p.light;
    c.setAlpha(70 + 40 * i);
    g.fillPath(wave, c);
  }
  // The card on the right: a rounded outline, the accent chip near its left side and three stripes
  // to the chip's right, 8 pixels apart.
  QRectF card(300, 14, 112, 70);
  g.setPen(QPen(p.deep.darker(130), 1.5));
  g.setBrush(p.card);
  g.drawRoundedRect(card, 9, 9);
  g.setBrush(p.accent);
  g.drawRoundedRect(QRectF(314, 34, 24, 18), 3, 3);
  g.setPen(QPen(p.deep, 3));
  for (int i = 0; i < 3; ++i) g.drawLine(QPointF(350, 36 + i * 8), QPointF(398, 36 + i * 8));
  // A white glow centred at (60, 30) that fades to fully transparent at radius 26, the same radius
  // as the ellipse it fills.
  QRadialGradient sun(60, 30, 26);
  sun.setColorAt(0, QColor(255, 255, 255, 200));
  sun.setColorAt(1, QColor(255, 255, 255, 0));
  g.setPen(Qt::NoPen);
  g.setBrush(sun);
  g.drawEllipse(QPointF(60, 30), 26, 26);
  return image;
}

// A 22-pixel strip running light at the top to deep at the bottom.
QImage DrawTitleBar(const Palette& p) {
  QImage image(440, 22, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&image);
  QLinearGradient bar(0, 0, 0, 22);
  bar.setColorAt(0, p.light);
  bar.setColorAt(1, p.deep);
  g.fillRect(image.rect(), bar);
  return image;
}

// The emblem: a ring around a stylised card.
QImage DrawQuintrel(const Palette& p) {
  QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
  // Cleared to transparent because only the ring and the card are painted; the corners stay
  // see-through.
  image.fill(Qt::transparent);
  QPainter g(&image);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(p.deep, 4));
  g.setBrush(p.light);
  g.drawEllipse(QRectF(4, 4, 40, 40));
  g.setPen(Qt::NoPen);
  g.setBrush(p.card);
  g.drawRoundedRect(QRectF(13, 17, 22, 14), 2, 2);
  g.setBrush(p.accent);
  g.drawRect(QRectF(16, 21, 6, 5));
  return image;
}

// These three item names are what the dialog and the tests look up in each set.
void Fill(qn::TUIImages& set, const Palette& p) {
  set.SetItem("Title", DrawTitle(p));
  set.SetItem("TitleBar", DrawTitleBar(p));
  set.SetItem("Quintrel", DrawQuintrel(p));
}

// A function-local static, so the pointer exists on first use whatever the order of static set-up.
std::unique_ptr<TdmQNCopyRight>& Module() {
  static std::unique_ptr<TdmQNCopyRight> module;
  return module;
}

}  // namespace

// The active Default set gets the deep blue palette, the inactive Light set a paler one; the two
// Title pictures therefore differ.
TdmQNCopyRight::TdmQNCopyRight() {
  Fill(DefaultImages,
       {QColor(18, 62, 130), QColor(86, 160, 220), QColor(250, 250, 245), QColor(222, 180, 60)});
  Fill(LightImages, {QColor(120, 160, 200), QColor(215, 232, 245), QColor(255, 255, 255),
                     QColor(235, 210, 130)});
}

// The base dialog supplies Label1 to Label3 and the module list; only the texts are set and the
// list is hidden.
TdlgAbout::TdlgAbout(QWidget* parent) : qn::TdlgQNBaseAbout(parent) {
  setObjectName("dlgAbout");
  Label1->setText(QString::fromUtf8(kTitle));
  Label2->setText(QString::fromUtf8(kVersionLabel));
  Label3->setText(QString::fromUtf8(kRights));
  lvModules->hide();
}

void TQNCopyRight::ShowAbout() {
  // Owned by the application: no parent window, deleted when closed.
  auto dialog = std::make_unique<TdlgAbout>(QApplication::activeWindow());
  // exec blocks until the dialog closes; the unique_ptr then deletes it, so no TdlgAbout is left
  // behind.
  dialog->exec();
}

// Assigning a new module frees any earlier one first, so loading twice keeps only one module.
void Load() { Module() = std::make_unique<TdmQNCopyRight>(); }
void Unload() { Module().reset(); }
TdmQNCopyRight* DataModule() { return Module().get(); }

}  // namespace qnabout
