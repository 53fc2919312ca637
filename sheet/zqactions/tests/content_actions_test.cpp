// Comments, pictures and the background picture: what they change in the
// sheet, and that a picture file that cannot be read changes nothing.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "action_fixture.h"
#include "scripted_prompter.h"
#include "zqactions/sheet_actions.h"
#include "zqengine/cells.h"
#include "zqengine/errors.h"

namespace {

using namespace zqengine;

using namespace zqactions;
using testkit::GridActionFixture;

// Records the title of each picture dialog.
class PicturePrompter : public testkit::ScriptedPrompter {
 public:
  // Holds one title per OpenPicture call, in call order, including calls that end in a cancel or
  // in a file that fails to load.
  std::vector<QString> titles;
  // The title is recorded before the scripted answer is taken, so a call with no scripted answer
  // still counts in titles.
  bool OpenPicture(const QString& title, QString& file_name) override {
    titles.push_back(title);
    return ScriptedPrompter::OpenPicture(title, file_name);
  }
};

// Adds a per-test temporary directory for the picture files and a prompter that the tests install
// with PrompterScope.
class ContentActionsTest : public GridActionFixture {
 protected:
  void SetUp() override {
    GridActionFixture::SetUp();
    // Every helper writes into dir, so without a valid directory each Picture and Junk save would
    // fail.
    ASSERT_TRUE(dir.isValid());
  }

  // A w x h picture file of the given format.
  QString Picture(const char* name, const char* format, int w, int h) {
    // One plain colour at a given size is enough, because the tests check only the format class
    // and the size after loading.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    const QString path = dir.filePath(QString::fromLatin1(name));
    // EXPECT rather than ASSERT, because this helper returns a value; a failed save is reported
    // here and the later load then fails as well.
    EXPECT_TRUE(image.save(path, format));
    return path;
  }
  // Writes plain text under a picture file name, so the extension alone cannot make the file load.
  QString Junk(const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no picture in here");
    return path;
  }
  std::string Text(int32_t x, int32_t y) {
    TZQCell* cell = sheet->FindCell(x, y);
    // Gives an empty string both when no cell exists at (x, y) and when the cell is empty, so a
    // check for "cleared" covers both cases.
    return cell != nullptr ? cell->AsString() : std::string();
  }

  QTemporaryDir dir;
  PicturePrompter prompter;
};

TEST_F(ContentActionsTest, EditingAndInsertingACommentOpenTheCommentEditor) {
  ASSERT_TRUE(Add<TZQEditHint>()->Execute());
  ASSERT_TRUE(Add<TZQInsertHint>()->Execute());
  // Each Execute reaches the fake grid's GridEditHint(true); both the edit and the insert action
  // pass true.
  EXPECT_EQ(grid->edit_hints, (std::vector<bool>{true, true}));
  // Comments are part of the look: a read-only grid takes them only in
  // design mode.
  grid->read_only_option = true;
  // EnabledAfterUpdate inverts the state first, so the value it returns can only come from Update.
  EXPECT_FALSE(EnabledAfterUpdate(Add<TZQEditHint>()));
  grid->design_mode = true;
  EXPECT_TRUE(EnabledAfterUpdate(Add<TZQInsertHint>()));
}

TEST_F(ContentActionsTest, PicturesOfEachFormatLoadWithTheirSize) {
  struct Case {
    const char* name;
    const char* format;
    const char* graphic_class;
  };
  // The PNG row expects TBitmap: this class name is what LoadPictureFile reports for PNG.
  const Case cases[] = {
      {"p.bmp", "BMP", "TBitmap"},
      {"p.jpg", "JPG", "TJPEGImage"},
      {"p.png", "PNG", "TBitmap"},  // kept as a bitmap
  };
  for (const Case& c : cases) {
    TZQPicture picture;
    LoadPictureFile(Picture(c.name, c.format, 7, 5), picture);
    EXPECT_EQ(picture.GraphicClass(), c.graphic_class) << c.name;
    EXPECT_EQ(picture.Width(), 7) << c.name;
    EXPECT_EQ(picture.Height(), 5) << c.name;
  }
  TZQPicture untouched;
  // Gives the picture known data, so it can be checked that both failing loads below leave it as
  // it was.
  untouched.SetGraphic("TBitmap", std::string("marker"));
  EXPECT_THROW(LoadPictureFile(Junk("junk.bmp"), untouched), EZQGridError);
  EXPECT_THROW(LoadPictureFile(dir.filePath("missing.png"), untouched), EZQGridError);
  EXPECT_EQ(untouched.Data(), "marker");
}

TEST_F(ContentActionsTest, InsertPictureMergesTheSelectionIntoOnePictureCell) {
  uikitcmds::PrompterScope scope(prompter);
  auto* insert = Add<TZQInsertPicture>();
  sheet->SetText(1, 1, "first");
  sheet->SetText(2, 2, "second");
  // The right and bottom edges are exclusive, so {1, 1, 3, 3} covers cells (1,1) to (2,2), which
  // hold both texts.
  grid->selected = {1, 1, 3, 3};

  // With no scripted file answer the dialog cancels; Execute still returns true.
  ASSERT_TRUE(insert->Execute());  // unscripted: Cancel
  EXPECT_EQ(Text(2, 2), "second") << "Cancel changes nothing";

  prompter.file_answers.push_back(Junk("junk.png"));
  // try/catch instead of EXPECT_THROW, so that the message can be checked for the file name.
  try {
    insert->Execute();
    ADD_FAILURE() << "an unreadable picture must be reported";
  } catch (const EZQGridError& e) {
    EXPECT_NE(std::string(e.what()).find("junk.png"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Text(1, 1), "first");
  EXPECT_EQ(Text(2, 2), "second") << "nothing merged away";

  prompter.file_answers.push_back(Picture("p.png", "PNG", 9, 4));
  ASSERT_TRUE(insert->Execute());
  EXPECT_EQ(prompter.titles,
            (std::vector<QString>{"Insert Image", "Insert Image", "Insert Image"}));
  TZQCell* cell = sheet->FindCell(1, 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->ClassType().name, std::string("TZQCPicture"));
  TZQPicture* picture = sheet->GetPicture(1, 1);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width(), 9);
  EXPECT_EQ(picture->Height(), 4);
  // (2,2) lies inside the area merged under the picture at (1,1), so it no longer shows "second".
  EXPECT_EQ(Text(2, 2), "") << "the merged area holds only the picture";
}

TEST_F(ContentActionsTest, BackgroundCaptionSwitchesBetweenLoadingAndRemoving) {
  uikitcmds::PrompterScope scope(prompter);
  auto* background = Add<TZQSheetBackground>();
  // The caption is set by Update, so it is refreshed before each check.
  background->Update();
  EXPECT_EQ(background->Caption(), "Background...");

  prompter.file_answers.push_back(Junk("junk.jpg"));
  EXPECT_THROW(background->Execute(), EZQGridError);
  // The failed load threw before anything was stored, so the sheet still has no background.
  EXPECT_FALSE(sheet->Background().HasGraphic());

  prompter.file_answers.push_back(Picture("bg.bmp", "BMP", 16, 12));
  ASSERT_TRUE(background->Execute());
  EXPECT_EQ(sheet->Background().Width(), 16);
  background->Update();
  EXPECT_EQ(background->Caption(), "Remove Background");

  // When a background exists, Execute removes it without opening a dialog, which is why titles
  // ends with only two entries.
  ASSERT_TRUE(background->Execute());  // removes, asking nothing
  EXPECT_FALSE(sheet->Background().HasGraphic());
  EXPECT_EQ(prompter.titles,
            (std::vector<QString>{"Open Background Image", "Open Background Image"}));
  background->Update();
  EXPECT_EQ(background->Caption(), "Background...");
}

}  // namespace
