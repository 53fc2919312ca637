#include "zqengine/manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/gbk.h"
#include "zqbase/exceptions.h"
#include "zqbase/ports.h"

using zqbase::Variant;

namespace zqengine {
namespace {

using testing_support::Gbk;
using testing_support::Hex;
using zqbase::ClassInfo;

// Class references named as the cell classes are.
const ClassInfo kCString{"TZQCString"};
const ClassInfo kCStrings{"TZQCStrings"};
const ClassInfo kCInteger{"TZQCInteger"};
const ClassInfo kCDouble{"TZQCDouble"};
const ClassInfo kCCurrency{"TZQCCurrency"};
const ClassInfo kCDateTime{"TZQCDateTime"};
const ClassInfo kCBoolean{"TZQCBoolean"};
const ClassInfo kCPicture{"TZQCPicture"};
const ClassInfo kCUrl{"TZQCUrl"};
const ClassInfo kCGroup{"TZQCGroup"};
const ClassInfo kCFormula{"TZQCFormula"};
// Editor class references; they are passed to RegisterEditors and never registered as cell classes
// here.
const ClassInfo kEditA{"TZQEditA"};
const ClassInfo kEditB{"TZQEditB"};

// Every case starts from a manager not created yet, with no ports set.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetManagerForTesting(); }
  // Ports go back to empty before the reset, so the next case's first manager sees no printer and
  // uses the fixed fallback metrics.
  void TearDown() override {
    zqbase::SetPorts({});
    ResetManagerForTesting();
  }
};

// A sheet that answers the manager's calls as its handlers are set.
class FakeSheet : public ZQSheetHooks {
 public:
  std::function<void(const std::string&, Variant&)> on_function;
  std::function<void(const std::string&, Variant&)> do_function;
  std::function<void(const std::string&, Variant&)> on_variable;
  // Counts PrinterMetricsChanged calls, showing which sheets the manager notifies on a metrics
  // update.
  int metrics_changes = 0;

  bool FireOnFunction(const std::string& name, const std::vector<Variant>&,
                      Variant& result) override {
    // With no handler, the call reports "not handled", so the manager falls back to DoFunction or
    // reports failure.
    if (!on_function) return false;
    on_function(name, result);
    return true;
  }
  void DoFunction(const std::string& name, const std::vector<Variant>&, Variant& result) override {
    if (do_function) do_function(name, result);
  }
  bool FireOnVariable(const std::string& name, Variant& result) override {
    if (!on_variable) return false;
    on_variable(name, result);
    return true;
  }
  void DoVariable(const std::string&, Variant&) override {}
  void PrinterMetricsChanged() override { ++metrics_changes; }
};

TEST_F(ManagerTest, ClassIdsAreTheByteSumsOfTheNames) {
  const std::pair<const ClassInfo*, int32_t> ids[] = {
      {&kCString, 953},    {&kCStrings, 1068},  {&kCInteger, 1040}, {&kCDouble, 925},
      {&kCCurrency, 1165}, {&kCDateTime, 1103}, {&kCBoolean, 1026}, {&kCPicture, 1054},
      {&kCUrl, 629},       {&kCGroup, 847},     {&kCFormula, 1048}};
  TZQManager& m = GetManager();
  for (const auto& [cls, id] : ids) {
    EXPECT_EQ(TZQManager::ClassId(cls), id) << cls->name;
    m.RegisterCellClass(cls);
  }
  // Lookup by id must find each class after registration; 954 matches none of the listed ids and
  // gives nullptr, as does id 0.
  for (const auto& [cls, id] : ids) EXPECT_EQ(m.ClassById(id), cls) << cls->name;
  EXPECT_EQ(TZQManager::ClassId(nullptr), 0);
  EXPECT_EQ(m.ClassById(0), nullptr);
  EXPECT_EQ(m.ClassById(954), nullptr);
  EXPECT_EQ(m.CellClassCount(), 11);
  EXPECT_EQ(m.CellClass(3), &kCDouble);
  // Eleven classes hold indices 0 to 10, so index 11 is out of range and raises the list error.
  EXPECT_THROW(m.CellClass(11), zqbase::EListError);
}

TEST_F(ManagerTest, RegistrationKeepsOneEditorAndFormatListPerClass) {
  TZQManager& m = GetManager();
  EXPECT_EQ(m.RegisterCellClass(&kCString), 0);
  EXPECT_EQ(m.RegisterCellClass(&kCDouble), 1);
  zqbase::StringList* formats = m.Formats(&kCString);
  ASSERT_NE(formats, nullptr);
  formats->Add("");
  // Registering again returns the existing index, and the format list already handed out stays the
  // same object with its one entry.
  EXPECT_EQ(m.RegisterCellClass(&kCString), 0);  // the first position, nothing added
  EXPECT_EQ(m.CellClassCount(), 2);
  EXPECT_EQ(m.Formats(&kCString), formats);
  EXPECT_EQ(formats->Count(), 1);

  // Registering editors also registers any unknown cell class, so TZQCInteger joins the list here.
  m.RegisterEditors({&kCString, &kCInteger}, {&kEditA, &kEditB});
  m.RegisterEditors({&kCString}, {&kEditB, &kEditA});  // already there: unchanged
  EXPECT_EQ(m.CellClassCount(), 3);                    // TZQCInteger registered on the way
  EXPECT_EQ(m.EditorCount(&kCString), 2);
  EXPECT_EQ(m.Editor(&kCString, 0), &kEditA);
  EXPECT_EQ(m.Editor(&kCString, 1), &kEditB);
  // Editor indices outside 0..count-1, and classes without editors, give nullptr rather than
  // raising.
  EXPECT_EQ(m.Editor(&kCString, 2), nullptr);
  EXPECT_EQ(m.Editor(&kCString, -1), nullptr);
  EXPECT_EQ(m.EditorCount(&kCUrl), 0);
  EXPECT_EQ(m.Editor(&kCUrl, 0), nullptr);
  EXPECT_EQ(m.Formats(&kCUrl), nullptr);
}

TEST_F(ManagerTest, PrinterMetricsFromThePrinterPort) {
  // No printer, 96 ppi: 96 x 4676 / 600 = 748, 96 x 6744 / 600 = 1079.
  TZQManager& m = GetManager();
  EXPECT_EQ(m.PageRect(), (zqbase::Rect{0, 0, 748, 1079}));
  EXPECT_EQ(m.PrinterPixelsPerInchX(), 600);

  FakeSheet sheet;
  m.AddSheet(&sheet);
  zqbase::RecordingPrinter printer(zqbase::PrinterMetrics{300, 360, 2480, 3508});
  zqbase::FixedScreenInfo screen(120);
  zqbase::SetPorts({&printer, nullptr, nullptr, &screen});
  m.UpdatePrinterMetrics();
  // A printer at 300 x 360 ppi on a 120 ppi screen gives 120 x 2480 / 300 = 992 and 120 x 3508 /
  // 360 = 1169 with integer division.
  EXPECT_EQ(m.PageRect(), (zqbase::Rect{0, 0, 120 * 2480 / 300, 120 * 3508 / 360}));
  EXPECT_EQ(m.PrinterPixelsPerInchY(), 360);
  EXPECT_EQ(sheet.metrics_changes, 1);

  // A printer that reports no resolution keeps the fixed metrics.
  printer.SetMetrics(zqbase::PrinterMetrics{0, 0, 100, 100});
  m.UpdatePrinterMetrics();
  // Zero resolution falls back to 600 ppi and the fixed page size, now scaled to the 120 ppi
  // screen: 935 by 1348.
  EXPECT_EQ(m.PageRect(), (zqbase::Rect{0, 0, 120 * 4676 / 600, 120 * 6744 / 600}));
  m.RemoveSheet(&sheet);
  m.UpdatePrinterMetrics();
  // The count reached 2 from the update before removal; after RemoveSheet the sheet is no longer
  // told.
  EXPECT_EQ(sheet.metrics_changes, 2);
}

TEST_F(ManagerTest, BuiltInFunctionsConvertTheirFirstArgument) {
  TZQManager& m = GetManager();
  struct Case {
    const char* name;
    Variant argument;
    Variant expected;
  };
  const Case cases[] = {
      {"STRING", 12, "12"},
      {"INTEGER", "2.5", 2},
      {"BOOLEAN", 1, true},
      {"CURRENCY", 1.5, zqbase::Currency{15000}},
      {"DATETIME", 45292.75, Variant::Date(45292.75)},
      {"DOUBLE", "1.5", 1.5},
      {"string", true, "True"},  // the table is case-insensitive
  };
  for (const Case& c : cases) {
    Variant result;
    // The trailing 99 is ignored, so only the first argument decides the result; 1.5 as currency
    // is held as 15000.
    EXPECT_TRUE(m.CallFunction(nullptr, c.name, {c.argument, 99}, result)) << c.name;
    EXPECT_TRUE(result == c.expected) << c.name << " gave " << result.AsString();
  }
  Variant result;
  // Text that does not convert raises the variant cast error instead of returning false.
  EXPECT_THROW(m.CallFunction(nullptr, "INTEGER", {"abc"}, result), zqbase::EVariantTypeCastError);
  EXPECT_TRUE(m.CallFunction(nullptr, "INTEGER", {}, result));  // no argument: empty
  EXPECT_TRUE(result == Variant(0));
}

TEST_F(ManagerTest, CallFunctionFallsBackToTheSheet) {
  TZQManager& m = GetManager();
  Variant result = 7;
  EXPECT_FALSE(m.CallFunction(nullptr, "NOBODY", {1}, result));
  // Without a sheet there is nothing to ask, so false is returned and the result keeps its old
  // value.
  EXPECT_TRUE(result == Variant(7));  // no sheet: untouched

  FakeSheet sheet;
  EXPECT_FALSE(m.CallFunction(&sheet, "NOBODY", {1}, result));
  // A sheet without handlers still answers false, but the result is set to Null first.
  EXPECT_TRUE(result.IsNull());

  std::vector<std::string> calls;
  sheet.on_function = [&](const std::string& name, Variant& r) {
    calls.push_back("on " + name);
    if (name == "PRICE") r = 5.5;
  };
  sheet.do_function = [&](const std::string& name, Variant& r) {
    calls.push_back("do " + name);
    if (name == "RATE") r = 2;
  };
  EXPECT_TRUE(m.CallFunction(&sheet, "PRICE", {}, result));
  EXPECT_TRUE(result == Variant(5.5));
  EXPECT_TRUE(m.CallFunction(&sheet, "RATE", {}, result));
  EXPECT_TRUE(result == Variant(2));
  // The log shows DoFunction ran only for RATE, the name the on-handler left without a value.
  EXPECT_EQ(calls, (std::vector<std::string>{"on PRICE", "on RATE", "do RATE"}));

  // A registered function wins over the sheet.
  m.RegisterFunction("price",
                     [](ZQSheetHooks*, const std::vector<Variant>&, Variant& r) { r = 1; });
  // Names match case-insensitively, so "price" catches "PRICE" before the sheet is asked.
  EXPECT_TRUE(m.CallFunction(&sheet, "PRICE", {}, result));
  EXPECT_TRUE(result == Variant(1));
  try {
    // A second registration under any casing of the same name is rejected by the list's duplicate
    // rule.
    m.RegisterFunction("Price", nullptr);
    FAIL();
  } catch (const zqbase::EStringListError& e) {
    EXPECT_STREQ(e.what(), "String list does not allow duplicates");
  }
}

TEST_F(ManagerTest, IdentifiersGoThroughTheSheet) {
  TZQManager& m = GetManager();
  Variant result;
  // Identifiers resolve only through the sheet's OnVariable handler; with no sheet or no handler
  // the call is false.
  EXPECT_FALSE(m.GetIdentifier(nullptr, "A1", result));
  FakeSheet sheet;
  EXPECT_FALSE(m.GetIdentifier(&sheet, "A1", result));
  sheet.on_variable = [](const std::string& name, Variant& r) {
    if (name == "RATE") r = 0.5;
  };
  EXPECT_TRUE(m.GetIdentifier(&sheet, "RATE", result));
  EXPECT_TRUE(result == Variant(0.5));
}

TEST_F(ManagerTest, ActiveGridIsOnlyAGrid) {
  class Grid : public zqbase::Component {
   public:
    static const ClassInfo& StaticClass() {
      static const ClassInfo info{"TZQGrid", &zqbase::Component::StaticClass()};
      return info;
    }
    const ClassInfo& ClassType() const override { return StaticClass(); }
  };
  class MyGrid : public Grid {
   public:
    const ClassInfo& ClassType() const override {
      static const ClassInfo info{"TMyGrid", &Grid::StaticClass()};
      return info;
    }
  };
  TZQManager& m = GetManager();
  MyGrid grid;
  zqbase::Component other;
  // MyGrid is accepted because its class chain reaches TZQGrid; a plain Component clears the
  // active grid to nullptr.
  m.SetActiveGrid(&grid);
  EXPECT_EQ(m.ActiveGrid(), &grid);
  m.SetActiveGrid(&other);
  EXPECT_EQ(m.ActiveGrid(), nullptr);
  m.SetActiveGrid(nullptr);
  EXPECT_EQ(m.ActiveGrid(), nullptr);
}

TEST_F(ManagerTest, LifecycleRaisesAfterDestruction) {
  TZQManager* first = &GetManager();
  EXPECT_EQ(&GetManager(), first);
  EXPECT_EQ(ManagerIfAlive(), first);
  // After FreeManager, ManagerIfAlive gives nullptr and GetManager raises instead of creating a
  // new manager; only the fixture's reset allows creation again.
  FreeManager();
  EXPECT_EQ(ManagerIfAlive(), nullptr);
  try {
    GetManager();
    FAIL();
  } catch (const EZQGridError& e) {
    EXPECT_STREQ(e.what(), "ZQManager has been already destroyed!");
  }
  EXPECT_THROW(GetManager(), EZQGridError);  // still not created again
}

TEST_F(ManagerTest, StreamHelpers) {
  zqbase::MemoryStream s;
  TZQManager::WriteInt32(s, -2);
  TZQManager::WriteDouble(s, 0.5);
  TZQManager::WriteString(s, "行高");
  TZQManager::WriteString(s, "");
  // substr(12) skips the 4-byte int32 and 8-byte double, leaving the two strings, which are
  // written as GBK rather than as the UTF-8 source text.
  EXPECT_EQ(Hex(s.Bytes().substr(12)), "04000000" + Hex(Gbk("行高")) + "00000000");
  s.SetPosition(0);
  EXPECT_EQ(TZQManager::ReadInt32(s), -2);
  EXPECT_EQ(TZQManager::ReadDouble(s), 0.5);
  EXPECT_EQ(TZQManager::ReadString(s), "行高");
  EXPECT_EQ(TZQManager::ReadString(s), "");

  zqbase::MemoryStream negative(testing_support::FromHex("fbffffff 41"));
  EXPECT_EQ(TZQManager::ReadString(negative), "");  // n <= 0: empty, nothing more read
  // Position 4 shows only the length prefix was consumed; the following byte stays unread.
  EXPECT_EQ(negative.Position(), 4);
  zqbase::MemoryStream huge(testing_support::FromHex("ffffff7f 4142"));
  try {
    TZQManager::ReadString(huge);
    FAIL();
  } catch (const EZQGridError& e) {
    // A length larger than the stream can hold raises the format error before any bytes are read.
    EXPECT_STREQ(e.what(), "Unknown ZQGrid stream format!");
  }
}

TEST(ManagerErrors, FormulaErrorsCarryTheirPosition) {
  // CreateFmt fills the format with the given arguments and keeps the position separately from the
  // message.
  EZQSyntax syntax = EZQSyntax::CreateFmt("Syntax Error: %s", 3, {"Missing ')'"});
  EXPECT_STREQ(syntax.what(), "Syntax Error: Missing ')'");
  EXPECT_EQ(syntax.Position(), 3);
  try {
    throw EZQUnknown::Create("Unknown Identifier: abc", 4);
  } catch (const EZQFormula& e) {
    EXPECT_EQ(e.Position(), 4);
  }
  try {
    throw EZQCircular::Create("Circular Reference", 0);
  } catch (const EZQGridError& e) {
    EXPECT_STREQ(e.what(), "Circular Reference");
  }
}

}  // namespace
}  // namespace zqengine
