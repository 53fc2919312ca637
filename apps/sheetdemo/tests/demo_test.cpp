// The demo's start-up sequence: the application's look and title, the named
// sheet with its styler, the command line, and opening a sheet file before
// the designer runs.
#include "demo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

#include "jxctrls/flatlook.h"
#include "scripted_prompter.h"
#include "uikitcmds/prompt.h"
#include "zqengine/cells.h"
#include "zqengine/manager.h"
#include "zqengine/sheet.h"
#include "zqengine/style.h"

namespace {

using sheetdemo::DemoDocument;
using sheetdemo::DemoOptions;

// Each test starts and ends with a freshly reset manager, so sheet counts and registrations from
// one test cannot reach the next.
class DemoTest : public testing::Test {
 protected:
  void SetUp() override {
    zqengine::ResetManagerForTesting();
    // The engine's cell classes are registered up front so that loading sheet files, which name
    // their cells' classes, works in every test.
    zqengine::RegisterCellClasses(zqengine::GetManager());
    ASSERT_TRUE(dir.isValid());
  }
  void TearDown() override { zqengine::ResetManagerForTesting(); }

  // All files go into the temporary folder, so the checks that the folder stays empty also show
  // that nothing else was written.
  std::string PathOf(const char* name) const {
    return QDir(dir.path()).filePath(name).toStdString();
  }

  // What the designer saw when the demo ran it.
  struct Seen {
    int runs = 0;
    std::string name, title, styler, a1;
    bool modified = true;
    int styles = -1;
    QString file;
  };
  // The recording lambda stands in as the DesignerRunner, so RunDemo runs without any window and
  // the test sees the sheet exactly as the designer would get it.
  Seen Run(const DemoOptions& options) {
    Seen seen;
    sheetdemo::RunDemo(options, [&](zqengine::TZQSheet& sheet, const QString& file) {
      ++seen.runs;
      seen.name = sheet.Name();
      seen.title = sheet.Title();
      seen.styler = sheet.Styler() != nullptr ? sheet.Styler()->Name() : "";
      seen.styles = sheet.Styler() != nullptr ? sheet.Styler()->StyleCount() : -1;
      seen.modified = sheet.Modified();
      // Cell (0, 0) is A1; a missing cell reads as the empty string, which the unreadable-file
      // test expects.
      zqengine::TZQCell* cell = sheet.FindCell(0, 0);
      seen.a1 = cell != nullptr ? cell->AsString() : "";
      seen.file = file;
    });
    return seen;
  }

  QTemporaryDir dir;
};

// The flat look is global state, so it is removed again at the end of the test.
TEST_F(DemoTest, TheApplicationTakesTheFlatLookAndTheDesignersTitle) {
  ASSERT_FALSE(jxctrls::FlatLookInstalled());
  sheetdemo::PrepareApplication();
  EXPECT_TRUE(jxctrls::FlatLookInstalled());
  EXPECT_EQ(uikitcmds::ApplicationTitle(), QString::fromUtf8("表单设计器"));
  EXPECT_EQ(sheetdemo::DemoTitle(), QString::fromUtf8("表单设计器"));
  jxctrls::RemoveFlatLook();
}

TEST_F(DemoTest, CellClassesAndTheirEditorsAreRegisteredOnce) {
  // Starting from an empty manager makes RegisterSheetClasses take its own branch that registers
  // the cell classes; the second call must leave both counts unchanged.
  zqengine::ResetManagerForTesting();
  sheetdemo::RegisterSheetClasses();
  const int classes = zqengine::GetManager().CellClassCount();
  const int string_editors =
      zqengine::GetManager().EditorCount(&zqengine::TZQCString::StaticClass());
  EXPECT_GT(classes, 5);
  EXPECT_GT(string_editors, 0) << "typing into a text cell needs an editor";
  EXPECT_GT(zqengine::GetManager().EditorCount(&zqengine::TZQCInteger::StaticClass()), 0);
  sheetdemo::RegisterSheetClasses();
  EXPECT_EQ(zqengine::GetManager().CellClassCount(), classes);
  EXPECT_EQ(zqengine::GetManager().EditorCount(&zqengine::TZQCString::StaticClass()),
            string_editors);
}

TEST_F(DemoTest, TheDocumentIsANamedUnmodifiedSheetWithAnEmptyStyler) {
  // Constructing the document registers exactly one sheet with the manager, and the styler counts
  // that sheet as its only one.
  DemoDocument document;
  EXPECT_EQ(document.Sheet().Name(), "DemoSheet");
  EXPECT_EQ(document.Sheet().Title(), "DemoSheet");
  EXPECT_EQ(document.Styler().Name(), "DemoStyler");
  EXPECT_EQ(document.Sheet().Styler(), &document.Styler());
  EXPECT_EQ(document.Styler().SheetCount(), 1);
  EXPECT_EQ(document.Styler().StyleCount(), 0);
  EXPECT_FALSE(document.Sheet().Modified());
  EXPECT_EQ(zqengine::GetManager().SheetCount(), 1);
}

TEST_F(DemoTest, TheDesignerRunsOnceOnTheNewSheetAndTheDocumentGoesAfterwards) {
  // Run({}) has no file, so the designer gets an empty file name; once RunDemo returns, the
  // document is gone and the manager counts no sheet.
  const Seen seen = Run({});
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.name, "DemoSheet");
  EXPECT_EQ(seen.title, "DemoSheet");
  EXPECT_EQ(seen.styler, "DemoStyler");
  EXPECT_EQ(seen.styles, 0);
  EXPECT_FALSE(seen.modified);
  EXPECT_TRUE(seen.file.isEmpty());
  EXPECT_EQ(zqengine::GetManager().SheetCount(), 0);
  EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "nothing written";
}

// RunDemo does not catch what the designer throws, but unwinding still runs DemoDocument's
// destructor, so the count drops from 1 to 0 despite the unsaved text.
TEST_F(DemoTest, AnErrorLeavingTheDesignerFreesTheDocumentOnItsWayOut) {
  EXPECT_THROW(sheetdemo::RunDemo({},
                                  [](zqengine::TZQSheet& sheet, const QString&) {
                                    ASSERT_EQ(zqengine::GetManager().SheetCount(), 1);
                                    sheet.SetText(0, 0, "unsaved");
                                    throw std::runtime_error("designer failed");
                                  }),
               std::runtime_error);
  EXPECT_EQ(zqengine::GetManager().SheetCount(), 0);
}

TEST_F(DemoTest, ASheetFileOnTheCommandLineIsOpenedBeforeTheDesigner) {
  {
    // The writing sheet lives in its own scope, so it is destroyed before the demo makes its
    // document.
    zqengine::TZQSheet saved;
    saved.SetText(0, 0, "from the file");
    saved.SaveToFile(PathOf("kept.zqf"));
  }
  DemoOptions options;
  options.file = QString::fromStdString(PathOf("kept.zqf"));
  const Seen seen = Run(options);
  EXPECT_EQ(seen.a1, "from the file");
  EXPECT_FALSE(seen.modified);
  EXPECT_EQ(seen.file, options.file);
  EXPECT_EQ(seen.styler, "DemoStyler");
}

// Junk content and a missing file take the same path: one error naming the file, an empty file
// name for the designer, and an empty, unmodified sheet.
TEST_F(DemoTest, AFileThatCannotBeReadIsShownAndTheEmptySheetStays) {
  QFile bad(QString::fromStdString(PathOf("bad.zqf")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a sheet at all");
  bad.close();
  testkit::ScriptedPrompter prompter;
  // The scripted prompter records the error RunDemo shows instead of opening a dialog.
  uikitcmds::PrompterScope scope(prompter);
  for (const char* name : {"bad.zqf", "missing.zqf"}) {
    prompter.messages.clear();
    DemoOptions options;
    options.file = QString::fromStdString(PathOf(name));
    const Seen seen = Run(options);
    EXPECT_EQ(seen.runs, 1) << name;
    ASSERT_EQ(prompter.messages.size(), 1u) << name;
    EXPECT_TRUE(prompter.messages[0].text.contains(options.file)) << name;
    EXPECT_EQ(prompter.messages[0].type, uikitcmds::TMsgDlgType::mtError) << name;
    EXPECT_TRUE(seen.file.isEmpty()) << name << ": saving must not overwrite it";
    EXPECT_FALSE(seen.modified) << name;
    EXPECT_EQ(seen.a1, "") << name;
    EXPECT_EQ(seen.name, "DemoSheet") << name;
    EXPECT_EQ(seen.styler, "DemoStyler") << name;
  }
  // The unreadable file keeps its bytes, since the designer got no file name to save to.
  QFile kept(QString::fromStdString(PathOf("bad.zqf")));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("not a sheet at all"));
}

// The arguments exclude the program name; "--" ends options, so "-odd.zqf" after it is a file, and
// "--help" is unknown here because main answers it before parsing.
TEST_F(DemoTest, TheCommandLineNamesOneSheetFileAtMost) {
  struct Case {
    QStringList arguments;
    bool ok;
    QString file;
  };
  const Case cases[] = {
      {{}, true, {}},
      {{"a.zqf"}, true, "a.zqf"},
      {{"--", "-odd.zqf"}, true, "-odd.zqf"},
      {{"a.zqf", "b.zqf"}, false, {}},
      {{"--help"}, false, {}},
  };
  for (const Case& c : cases) {
    DemoOptions options;
    // The marker shows that the parser clears the file first: the empty case expects an empty
    // file, not "marker".
    options.file = "marker";
    QString error;
    EXPECT_EQ(sheetdemo::ParseCommandLine(c.arguments, options, error), c.ok)
        << c.arguments.join(' ').toStdString();
    if (c.ok) {
      EXPECT_EQ(options.file, c.file);
    } else {
      EXPECT_FALSE(error.isEmpty());
    }
  }
}

}  // namespace
