// Values, domains, fields, monitors, the dictionary and command modules.
#include <gtest/gtest.h>

#include "qnframework/command.h"
#include "qnframework/context.h"
#include "qnframework/workview.h"
#include "qntesting/recording_services.h"
#include "testing/temp_dir.h"

using namespace qn;

// FloatToFixed(value, 10, 3) is expected to round to ten significant digits first and only then
// print three decimals. For example, 100 + 12*182/365 = 105.98356... prints as 105.984, and
// 12345678.98765 becomes 12345678.99 at ten digits and then 12345678.990. A value with more than
// ten digits before the point comes out in exponent form, and -0.0004 prints without a minus sign.
TEST(NumberText, FixedTextRoundsToTenDigitsThenPrintsThreeDecimals) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {100.0 + 12.0 * 182.0 / 365.0, "105.984"},
      {100.0, "100.000"},
      {0.0005, "0.001"},
      {-0.0004, "0.000"},
      {-2.5, "-2.500"},
      {12345678.98765, "12345678.990"},  // 10 significant digits survive
      {123456789012.0, "1.234567890e+11"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToFixed(c.value, 10, 3), c.text) << c.value;
  }
}

// ParseFloat accepts surrounding spaces and a leading plus. It refuses empty text, a comma used as
// the point, the words inf and nan, hex, trailing letters and a doubled sign.
TEST(NumberText, ParsingIsStrictAndLocaleFree) {
  double d = -1;
  EXPECT_TRUE(ParseFloat(" 105.5 ", d));
  EXPECT_DOUBLE_EQ(d, 105.5);
  EXPECT_TRUE(ParseFloat("+3", d));
  EXPECT_DOUBLE_EQ(d, 3);
  for (const char* bad : {"", "abc", "1,5", "inf", "nan", "0x10", "1.5x", "--1"}) {
    EXPECT_FALSE(ParseFloat(bad, d)) << bad;
  }
  int64_t i = 0;
  EXPECT_TRUE(ParseInteger("-42", i));
  EXPECT_EQ(i, -42);
  EXPECT_FALSE(ParseInteger("4.2", i));
  // 0.1 + 0.2 is 0.30000000000000004 as a double, yet the expected text is "0.3", so FloatToText
  // must not print every digit the double holds.
  EXPECT_EQ(FloatToText(105.5), "105.5");
  EXPECT_EQ(FloatToText(0.1 + 0.2), "0.3");
  // Converting non-numeric string data throws EConvertError instead of yielding zero.
  EXPECT_THROW(TQNDataObject::String("1a").GetAsFloat(), EConvertError);
}

// Under 日期校验 a date must have eight digits and exist on the Gregorian calendar, so 1900 and 2100
// have no 29 February but 2000 does. A trailing '*' keeps the date rule. 交割期 takes YYMM or YYMMDD,
// refusing month 00 or 13, non-digits and five digits. 价格 must be above zero, while 金额 allows
// negatives. 非空 refuses blanks only, 时间校验 tops out at 235959, and an unknown domain accepts
// anything.
TEST(Domains, RulesOfEachDomain) {
  struct Case {
    const char* domain;
    const char* text;
    bool ok;
  } cases[] = {
      // clang-format off
      {"日期校验", "20070615", true},   {"日期校验", "20070230", false},
      {"日期校验", "2007061", false},   {"日期校验*", "20080229", true},
      {"日期校验*", "20070229", false}, {"交割期", "0706", true},
      {"交割期", "070615", true},       {"交割期", "0713", false},
      {"交割期", "0006", false},        {"交割期", "080229", true},
      {"交割期", "070229", false},      {"交割期", "07A6", false},
      {"交割期", "07061", false},       {"价格", "105.5", true},
      {"价格", "0", false},             {"价格", "-1", false},
      {"价格", "abc", false},           {"金额", "-12.5", true},
      {"非空", "  ", false},            {"时间校验", "235959", true},
      {"时间校验", "246000", false},    {"未知规则", "anything", true},
      {"日期校验", "19000229", false},  {"日期校验", "20000229", true},   // the century rule
      {"日期校验", "21000229", false},  {"时间校验", "240000", false},
      {"时间校验", "230000", true},     {"时间校验", "000000", true},
      // clang-format on
  };
  for (const auto& c : cases)
    EXPECT_EQ(DomainAccepts(c.domain, c.text), c.ok) << c.domain << " " << c.text;
}

// Validity combines the required flag, the domain, the comparison with watch_field, the decimals,
// allow_sign, max_length, the integer type and any custom checker.
TEST(Fields, ValidityFromTypeRequiredDomainLengthAndWatchedField) {
  TWorkView view;
  auto& start = view.AddField({.name = "开始日期", .domain = "日期校验", .required = true});
  auto& end = view.AddField(
      {.name = "结束日期", .domain = "日期大小校验*", .required = true, .watch_field = "开始日期"});
  auto& amount = view.AddField({.name = "金额",
                                .type = TWVDataType::Float,
                                .default_value = "0",
                                .decimals = 2,
                                .allow_sign = false});
  auto& code = view.AddField({.name = "币种", .max_length = 1});
  auto& count = view.AddField({.name = "次数", .type = TWVDataType::Integer});

  EXPECT_FALSE(start.GetValid());  // required and empty
  start.SetString("20070601");
  end.SetString("20070531");
  EXPECT_FALSE(end.GetValid());  // before the watched start
  end.SetString("20070601");
  EXPECT_TRUE(end.GetValid());
  // The untouched default "0" counts as valid.
  EXPECT_TRUE(amount.GetValid());
  amount.SetString("1.234");
  EXPECT_FALSE(amount.GetValid());
  amount.SetString("-1");
  EXPECT_FALSE(amount.GetValid());
  // max_length counts characters, not bytes: 人 takes three UTF-8 bytes but still fits a length of
  // 1.
  code.SetString("人");
  EXPECT_TRUE(code.GetValid());  // one character, three bytes
  code.SetString("12");
  EXPECT_FALSE(code.GetValid());
  count.SetString("1.5");
  EXPECT_FALSE(count.GetValid());
  // The checker adds a rule on top of the others, so "13" fails even though it is a well-formed
  // integer.
  count.SetChecker([](const TWVField& f) { return f.GetAsString() != "13"; });
  count.SetString("13");
  EXPECT_FALSE(count.GetValid());

  // Signs and upper bounds: the bound itself is allowed, anything above not.
  auto& unsigned_count = view.AddField(
      {.name = "笔数", .type = TWVDataType::Integer, .allow_sign = false, .max_value = 10});
  // allow_sign is left unset here, so -3 passes. max_value is inclusive: 100000 passes and
  // 100000.01 does not. For the amount, "-0" fails, so it is the sign that is refused, not the
  // value.
  auto& price = view.AddField({.name = "结算价", .type = TWVDataType::Float, .max_value = 100000});
  struct Case {
    TWVField* field;
    const char* text;
    bool ok;
  } cases[] = {
      // clang-format off
      {&unsigned_count, "5", true},       {&unsigned_count, "-5", false},  {&unsigned_count, "10", true},
      {&unsigned_count, "11", false},     {&unsigned_count, "0", true},    {&price, "100000", true},
      {&price, "100000.01", false},       {&price, "-3", true},            {&amount, "-0", false},
      // clang-format on
  };
  for (const auto& c : cases) {
    c.field->SetString(c.text);
    EXPECT_EQ(c.field->GetValid(), c.ok) << c.field->Name() << " " << c.text;
  }
  // Reset puts every field back to its default_value, or to empty where none was given.
  // FieldByName throws std::out_of_range for an unknown name.
  view.Reset();
  EXPECT_EQ(amount.GetAsString(), "0");
  EXPECT_EQ(start.GetAsString(), "");
  EXPECT_THROW(view.FieldByName("无此字段"), std::out_of_range);
}

// A float field takes plain decimal text and nothing a double would read
// differently from what was typed; an integer field what 32 bits hold.
TEST(Fields, FloatsTakePlainDecimalsAndIntegersThirtyTwoBits) {
  using P = TWVFieldProblem;
  TWorkView view;
  auto& amount = view.AddField(
      {.name = "金额", .type = TWVDataType::Float, .decimals = 2, .allow_sign = false});
  auto& rate = view.AddField({.name = "息率", .type = TWVDataType::Float});  // any decimals, a sign
  auto& bounded = view.AddField({.name = "结算价", .type = TWVDataType::Float, .max_value = 1000});
  auto& count = view.AddField({.name = "笔数", .type = TWVDataType::Integer});
  auto& unsigned_count =
      view.AddField({.name = "次数", .type = TWVDataType::Integer, .allow_sign = false});
  // Exponent forms are refused even when they are in range. "-1e-5" reports Negative, not
  // NotANumber, so the sign is judged first. Unlike ParseFloat, a field refuses spaces and a plus
  // sign. Significant digits are capped at 15 and leading or trailing zeros are not counted, as
  // with "000...012.5" and "0.045000...". Decimals, however, count trailing zeros, so "1.230" has
  // too many for two places. A max_value turns oversized input into TooLarge. Integers span
  // -2147483648..2147483647, and an unsigned field reports any minus as Negative.
  struct Case {
    TWVField* field;
    const char* text;
    P problem;
  } cases[] = {
      // clang-format off
      {&amount, "1e300", P::NotANumber},          {&amount, "1E3", P::NotANumber},
      {&amount, "1e-5", P::NotANumber},           {&amount, "-1e-5", P::Negative},
      {&amount, "1,000", P::NotANumber},          {&amount, "1.2.3", P::NotANumber},
      {&amount, " 5", P::NotANumber},             {&amount, "5 ", P::NotANumber},
      {&amount, "+5", P::NotANumber},             {&amount, "-5", P::Negative},
      {&amount, "-0", P::Negative},               {&amount, ".", P::NotANumber},
      {&amount, "inf", P::NotANumber},            {&amount, "0x10", P::NotANumber},
      {&amount, "１２", P::NotANumber},           {&amount, "99999999999999999999", P::TooManyDigits},
      {&amount, "1.234", P::TooManyDecimals},     {&amount, "1.230", P::TooManyDecimals},
      {&amount, "1234567890123.45", P::None},     {&amount, "12345678901234.56", P::TooManyDigits},
      {&amount, "1000000000000000", P::TooManyDigits}, {&amount, "999999999999999", P::None},
      {&amount, "000000000000000000012.5", P::None},   {&amount, ".5", P::None},
      {&amount, "5.", P::None},                   {&amount, "0", P::None},
      {&rate, "-5", P::None},                     {&rate, "+5", P::None},
      {&rate, "0.000000000000000000123", P::None}, {&rate, "0.045000000000000000", P::None},
      {&rate, "0.1234567890123456", P::TooManyDigits}, {&rate, "--5", P::NotANumber},
      {&rate, "1e300", P::NotANumber},            {&bounded, "99999999999999999999", P::TooLarge},
      {&bounded, "1000", P::None},                {&bounded, "1000.01", P::TooLarge},
      {&count, "2147483647", P::None},            {&count, "2147483648", P::TooLarge},
      {&count, "-2147483648", P::None},           {&count, "-2147483649", P::TooSmall},
      {&count, "99999999999999999999", P::TooLarge}, {&count, "-99999999999999999999", P::TooSmall},
      {&count, "1.0", P::NotANumber},             {&count, "1e3", P::NotANumber},
      {&unsigned_count, "-1", P::Negative},       {&unsigned_count, "-99999999999999999999", P::Negative},
      // clang-format on
  };
  for (const auto& c : cases) {
    c.field->SetString(c.text);
    EXPECT_EQ(c.field->Problem(), c.problem) << c.field->Name() << " " << c.text;
  }
  // The message starts with the caller's name for the field, followed by wording for the problem:
  // the 15-digit cap, or the exact 32-bit limit that was crossed.
  amount.SetString("99999999999999999999");
  EXPECT_EQ(InvalidFieldMessage(amount, "金额"), "金额最多 15 位有效数字！");
  amount.SetString("1e300");
  EXPECT_EQ(InvalidFieldMessage(amount, "金额"), "金额必须是数字！");
  amount.SetString("-1e-5");
  EXPECT_EQ(InvalidFieldMessage(amount, "金额"), "金额不能是负数！");
  count.SetString("2147483648");
  EXPECT_EQ(InvalidFieldMessage(count, "笔数"), "笔数不能大于 2147483647！");
  count.SetString("-2147483649");
  EXPECT_EQ(InvalidFieldMessage(count, "笔数"), "笔数不能小于 -2147483648！");
}

// A field a person may leave alone passes its domain while empty or at its
// default, however the back end wrote the default; a required one does not.
TEST(Fields, AnOptionalFieldPassesItsDomainEmptyOrAtItsDefault) {
  // The optional 价格 field with default "0" accepts empty text and any text equal in value to the
  // default ("0.00", "000"), although 价格 itself refuses 0. The required twin refuses both. The
  // field without a default accepts empty text but not "0". The date field accepts its default "无"
  // but not "无效".
  TWorkView view;
  auto& spot = view.AddField(
      {.name = "spot价格", .type = TWVDataType::Float, .domain = "价格", .default_value = "0"});
  auto& required = view.AddField({.name = "计算用spot价格",
                                  .type = TWVDataType::Float,
                                  .domain = "价格",
                                  .required = true,
                                  .default_value = "0"});
  auto& no_default =
      view.AddField({.name = "结算价", .type = TWVDataType::Float, .domain = "价格"});
  auto& date = view.AddField({.name = "转帐日期", .domain = "日期校验", .default_value = "无"});
  struct Case {
    TWVField* field;
    const char* text;
    bool ok;
  } cases[] = {
      // clang-format off
      {&spot, "0", true},          {&spot, "", true},              {&spot, "0.00", true},
      {&spot, "000", true},        {&spot, "-1", false},           {&spot, "650.5", true},
      {&spot, "abc", false},       {&required, "0", false},        {&required, "0.00", false},
      {&required, "", false},      {&required, "650.5", true},     {&no_default, "0", false},
      {&no_default, "", true},     {&date, "无", true},            {&date, "无效", false},
      {&date, "20070615", true},
      // clang-format on
  };
  for (const auto& c : cases) {
    c.field->SetString(c.text);
    EXPECT_EQ(c.field->GetValid(), c.ok) << c.field->Name() << " \"" << c.text << "\"";
  }
}

// The callback fires on each change of a listed field and on each Check(), but not on SetScope.
// The scope lambda captures left_out by reference, so it is read at check time. Trace: the date
// makes the result true; "1.005" breaks the two decimals, giving false; Check with 金额 left out
// gives true; the date "2007" gives false; the date restored gives true; the scope restored gives
// false.
TEST(Monitors, LeaveOutTheFieldsTheirScopeLeavesOut) {
  TWorkView view;
  view.AddField({.name = "日期", .domain = "日期校验", .required = true});
  view.AddField({.name = "金额", .type = TWVDataType::Float, .decimals = 2});
  std::vector<bool> seen;
  TWVFieldMonitor monitor(view, {"日期", "金额"}, [&](bool valid) { seen.push_back(valid); });
  view.FieldByName("日期").SetString("20070615");
  view.FieldByName("金额").SetString("1.005");  // three decimals of a stored row
  bool left_out = false;
  monitor.SetScope([&](const TWVField& f) { return !(left_out && f.Name() == "金额"); });
  left_out = true;
  monitor.Check();
  view.FieldByName("日期").SetString("2007");  // still counts
  view.FieldByName("日期").SetString("20070615");
  left_out = false;
  monitor.Check();
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false, true, false}));
}

// The first Check reports false because both required fields are empty. Setting the date still
// gives false, since 品种 is empty. The change to 备注 reports nothing, 品种 gives true, and the bad
// date gives false.
TEST(Monitors, ReportJointValidityOnEveryChangeOfTheirFields) {
  TWorkView view;
  view.AddField({.name = "日期", .domain = "日期校验", .required = true});
  view.AddField({.name = "品种", .required = true});
  view.AddField({.name = "备注"});
  std::vector<bool> seen;
  TWVFieldMonitor monitor(view, {"日期", "品种"}, [&](bool valid) { seen.push_back(valid); });
  monitor.Check();
  view.FieldByName("日期").SetString("20070615");
  view.FieldByName("备注").SetString("x");  // not watched
  view.FieldByName("品种").SetString("AU");
  view.FieldByName("日期").SetString("2007");
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true, false}));
}

// Trace: with the start empty the end date alone gives true; a later start of 20070615 gives
// false; 20070501 gives true again.
TEST(Monitors, CheckAgainWhenTheFieldHoldingABoundChanges) {
  // The monitor lists only the end date; the start date it must not precede
  // changes its validity all the same.
  TWorkView view;
  view.AddField({.name = "开始日期", .domain = "日期校验"});
  view.AddField(
      {.name = "结束日期", .domain = "日期大小校验", .required = true, .watch_field = "开始日期"});
  std::vector<bool> seen;
  TWVFieldMonitor monitor(view, {"结束日期"}, [&](bool valid) { seen.push_back(valid); });
  view.FieldByName("结束日期").SetString("20070601");
  view.FieldByName("开始日期").SetString("20070615");
  view.FieldByName("开始日期").SetString("20070501");
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

// After the view is destroyed, Check still calls back exactly once, and with true.
TEST(Monitors, OutliveTheirViewSafely) {
  // A form's second work view may go before the frame's monitors.
  auto view = std::make_unique<TWorkView>();
  view->AddField({.name = "流水号", .required = true});
  int calls = 0;
  bool last = false;
  TWVFieldMonitor monitor(*view, {"流水号"}, [&](bool valid) {
    ++calls;
    last = valid;
  });
  view.reset();
  monitor.Check();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(last);  // nothing left to be invalid
}

// Entries are cached per id, and LoadCount counts the reads from the provider. The "*" prefix puts
// an empty item first, giving 2 + 1 = 3 items. TextOf falls back to the looked-up id itself.
// FreeIdObjects drops the cache, so the next read loads the provider's new entries. An unknown id
// yields an empty first id.
TEST(Dictionary, CachesEntriesUntilFreedAndPrefixesEmptyItemForStarEntries) {
  auto provider = std::make_shared<qntesting::MapDictionary>();
  provider->Set(-21, {{"SHFE", "上期所"}, {"LME", "伦敦"}});
  TDataDictionary dict;
  dict.SetProvider(provider);
  EXPECT_EQ(dict.GetFirstItemID(-21), "SHFE");
  EXPECT_EQ(dict.Items("*-21").size(), 3u);
  EXPECT_EQ(dict.Items("*-21").front().id, "");
  EXPECT_EQ(dict.TextOf("-21", "LME"), "伦敦");
  EXPECT_EQ(dict.TextOf("-21", "XX"), "XX");
  EXPECT_EQ(dict.LoadCount(-21), 1);
  provider->Set(-21, {{"CBOT", "芝加哥"}});
  EXPECT_EQ(dict.GetFirstItemID(-21), "SHFE");  // still cached
  dict.FreeIdObjects(-21, "");
  EXPECT_EQ(dict.GetFirstItemID(-21), "CBOT");
  EXPECT_EQ(dict.LoadCount(-21), 2);
  EXPECT_EQ(dict.GetFirstItemID(99), "");
}

// The registry is process-wide. A second module cannot define an id that is already taken. A
// definition built with the single In parameter ends up with three params. When the modules leave
// the inner scope, their definitions and bindings are withdrawn.
TEST(CommandModules, WithdrawWhatTheyAddedAndRefuseTakenIds) {
  auto& registry = TCommandRegistry::Instance();
  {
    TCommandModule def("TdmDef");
    TCommandModule imp("TdmImp");
    EXPECT_TRUE(def.Define({"手动结账", WithReturnPair({In("操作员代码")})}));
    EXPECT_TRUE(imp.Bind({.id = "手动结账",
                          .request_type = 900088,
                          .input_bindings = {{"操作员代码", "scust_no"}}}));
    TCommandModule other("TdmOther");
    EXPECT_FALSE(other.Define({"手动结账", {}}));
    ASSERT_NE(registry.FindDefinition("手动结账"), nullptr);
    EXPECT_EQ(registry.FindDefinition("手动结账")->params.size(), 3u);
    EXPECT_EQ(registry.FindBinding("手动结账")->request_type, 900088);
  }
  EXPECT_EQ(registry.FindDefinition("手动结账"), nullptr);
  EXPECT_EQ(registry.FindBinding("手动结账"), nullptr);
}

// context is a local, so it is unset before it goes away. Each line starts with a 19-character
// stamp. substr(19, 11) then covers one space, the nine UTF-8 bytes of 第一行 and the newline.
TEST(ProgramLog, AppendsStampedLinesToTheContextsLogFile) {
  testing_support::TempDir dir;
  TFrameworkContext context;
  context.program_log_file = (dir / "program.log").string();
  SetContext(&context);
  ProgramLog("第一行");
  ProgramLog("second");
  SetContext(nullptr);
  std::string log = testing_support::TempDir::ReadFile(dir / "program.log");
  // "yyyy-mm-dd hh:mm:ss text" per line.
  ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_EQ(log.substr(19, 11), " 第一行\n") << log;
  EXPECT_EQ(log[4], '-');
  EXPECT_NE(log.find(" second\n"), std::string::npos) << log;
}
