/*
 * Runs every export against a recording client, which logs each call as text in
 * recording::last_call and answers with recording::next_result. The test checks both the logged
 * argument list and the converted result. Each row pairs the expected log line with its result
 * kind and a lambda that calls one export and widens the result to long. Void exports yield 0
 * through the comma operator. Running every row for three scripted results shows no export
 * substitutes values of its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "qhvexaapp.h"
#include "recording_client.h"

namespace {

// Addresses the double only prints, never follows.
APPHANDLE* const kHandle = reinterpret_cast<APPHANDLE*>(uintptr_t{0x1000});
char* const kText = reinterpret_cast<char*>(uintptr_t{0x2000});
void* const kNumbers = reinterpret_cast<void*>(uintptr_t{0x3000});
unsigned short* const kPending = reinterpret_cast<unsigned short*>(uintptr_t{0x4000});

// Says how the scripted long should look after the export's own return type; kNone rows are not
// checked.
enum class Result { kNone, kInt, kBool, kUShort };

// The narrow arguments are chosen to expose any conversion. 40000 passed as short is logged as
// -25536 (40000 - 65536), and 0xFFFFFFFF as unsigned long is logged as 4294967295. A widened or
// sign-changed parameter would change the logged line.
struct Row {
  std::string expected_call;
  Result result;
  std::function<long()> call;
};

// Narrow arguments carry values whose sign or width would show a conversion.
const Row kRows[] = {
    {"App_Close(7,0x1000)", Result::kNone, [] { return QH_App_Close(7, kHandle), 0L; }},
    {"App_Connect(3,0x2000,-25536,65535,0x3000,9)", Result::kBool,
     [] { return long{QH_App_Connect(3, kText, static_cast<short>(40000), 65535, kNumbers, 9)}; }},
    {"App_GetConnectIndex(0x1000)", Result::kInt,
     [] { return long{QH_App_GetConnectIndex(kHandle)}; }},
    {"App_GetLastError(0x2000)", Result::kNone, [] { return QH_App_GetLastError(kText), 0L; }},
    {"App_GetUserHandle(0x1000,0x2000)", Result::kNone,
     [] { return QH_App_GetUserHandle(kHandle, kText), 0L; }},
    {"App_GetVer()", Result::kUShort, [] { return long{QH_App_GetVer()}; }},
    {"App_Init(20,0,0x0)", Result::kInt, [] { return long{QH_App_Init(20, 0, nullptr)}; }},
    {"App_Pop2(0x1000,0x2000,8000,4294967295)", Result::kInt,
     [] { return long{QH_App_Pop2(kHandle, kText, 8000, 0xFFFFFFFFul)}; }},
    {"App_Pop(0x1000,0x2000,8000,1000)", Result::kInt,
     [] { return long{QH_App_Pop(kHandle, kText, 8000, 1000)}; }},
    {"App_ReConnect(4,-1)", Result::kBool, [] { return long{QH_App_ReConnect(4, -1)}; }},
    {"App_Recv(5)", Result::kBool, [] { return long{QH_App_Recv(5)}; }},
    {"App_RecvDone(0x2000,-1,65534,0x4000)", Result::kBool,
     [] { return long{QH_App_RecvDone(kText, -1, 65534, kPending)}; }},
    {"App_Send2(0x1000,0x2000,12,1,2)", Result::kBool,
     [] { return long{QH_App_Send2(kHandle, kText, 12, 1, 2)}; }},
    {"App_Send(0x1000,0x2000,12)", Result::kBool,
     [] { return long{QH_App_Send(kHandle, kText, 12)}; }},
    {"App_SetLogFileName(0x2000)", Result::kNone, [] { return QH_App_SetLogFileName(kText), 0L; }},
    {"App_Transmit(0x1000,0x2000,12,3,65535)", Result::kBool,
     [] { return long{QH_App_Transmit(kHandle, kText, 12, 3, 65535)}; }},
    {"iApp_Recv(-2)", Result::kInt, [] { return long{iQH_App_Recv(-2)}; }},
};

// For -54321, int exports return it unchanged, bool exports return 1, and GetVer returns 11215,
// which is -54321 + 65536. The scripts 0 and 1 cover false and the plain true case.
TEST(QhVexaApp, EveryExportPassesArgumentsAndResultThrough) {
  for (long scripted : {-54321L, 0L, 1L}) {
    for (const Row& row : kRows) {
      recording::last_call.clear();
      recording::next_result = scripted;
      long result = row.call();
      EXPECT_EQ(recording::last_call, row.expected_call);
      switch (row.result) {
        case Result::kInt:
          EXPECT_EQ(result, scripted) << row.expected_call;
          break;
        case Result::kBool:
          EXPECT_EQ(result, scripted != 0 ? 1 : 0) << row.expected_call;
          break;
        case Result::kUShort:
          EXPECT_EQ(result, static_cast<unsigned short>(scripted)) << row.expected_call;
          break;
        case Result::kNone:
          break;
      }
    }
  }
}

// The exports add no null check of their own, so the double logs null handles and buffers as 0x0.
TEST(QhVexaApp, NullPointersReachTheClientUnchanged) {
  QH_App_GetUserHandle(nullptr, nullptr);
  EXPECT_EQ(recording::last_call, "App_GetUserHandle(0x0,0x0)");
  QH_App_Send(nullptr, nullptr, 0);
  EXPECT_EQ(recording::last_call, "App_Send(0x0,0x0,0)");
  QH_App_Pop(nullptr, nullptr, 0, 0);
  EXPECT_EQ(recording::last_call, "App_Pop(0x0,0x0,0,0)");
}

}  // namespace
