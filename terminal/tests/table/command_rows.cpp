// The checks every row of a command family's table passes: one test per
// check, over all rows. A family instantiates them with its own table:
//   INSTANTIATE_TEST_SUITE_P(Access, CommandTableRows,
//                            ::testing::Values(Table{"Access", Rows}), FamilyName);
#include <time.h>

#include <optional>

#include "command_table.h"
#include "testing/scoped_env.h"

namespace command_table {
namespace {
std::optional<testing_support::ScopedEnv> g_tz;
}  // namespace

void CommandTableRows::SetUp() {
  CommandTableTest::SetUp();
  g_tz.emplace("TZ", "UTC0");
  tzset();
}

void CommandTableRows::TearDown() {
  g_tz.reset();
  tzset();
  CommandTableTest::TearDown();
}

std::string FamilyName(const ::testing::TestParamInfo<Table>& info) { return info.param.family; }

std::vector<Row> HandingBackOnAnyStatus(std::vector<Row> rows,
                                        std::initializer_list<const char*> names) {
  for (const char* name : names) {
    bool found = false;
    for (Row& row : rows) {
      if (name == std::string(row.name)) {
        row.failure_keeps_outputs = false;
        found = true;
      }
    }
    if (!found) ADD_FAILURE() << "no row " << name;
  }
  return rows;
}

TEST_P(CommandTableRows, EachCommandSendsItsRequestAndHandsBackItsReply) {
  ExpectRequestsAndReplies(GetParam().rows());
}

TEST_P(CommandTableRows, EachCommandWaitsItsOwnTimeLimits) { ExpectTimeLimits(GetParam().rows()); }

// Through relay 3 the hop frame carries the command byte only where the row
// asks for it; exports without a route go direct.
TEST_P(CommandTableRows, EachCommandGoesThroughItsRoute) { ExpectRelays(GetParam().rows()); }

// A device status other than 0 comes back as it is, and outputs hold what
// they held before the call (unless the export hands its reply back anyway).
TEST_P(CommandTableRows, AFailingStatusComesBackAndLeavesOutputsAlone) {
  std::vector<Row> with_outputs;
  for (const Row& row : GetParam().rows()) {
    if (!row.expected_out.empty() && row.failure_keeps_outputs) {
      with_outputs.push_back(row);
      continue;
    }
    SCOPED_TRACE(row.name);
    AnswerWith(row.command, row.reply, 5);
    Bytes out;
    EXPECT_EQ(row.call(0, nullptr, &out), 5);
  }
  ExpectFailingStatusLeavesOutputsAlone(with_outputs);
}

}  // namespace command_table
