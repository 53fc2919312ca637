// Every export of the build, called the way its header declares it, against
// a device that answers every command with every reply length a frame can
// carry, its data bytes all 0xFF (the largest count, length or record number
// a byte can give). Each output gets exactly the size the header documents
// for it, followed by a guard: no export may write past what it was given,
// whatever the device sends. Under the sanitizers the buffers are also
// fenced by their own allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "command_table.h"
#include "pollex411sfj.h"

namespace {

using command_table::kGuardSize;
using command_table::kMarker;

// The exports of this build, from its export list.
struct Export {
  const char* name;
  void (*address)();
};
const Export kExports[] = {
#define KIT_EXPORT(name) {#name, reinterpret_cast<void (*)()>(&name)},
#include "export_table.inc"
#undef KIT_EXPORT
};

// One parameter of a prototype in the header.
struct Param {
  std::string type;  // as written, blanks squeezed
  std::string name;
  bool IsPointer() const { return type.find('*') != std::string::npos; }
  bool IsConst() const { return type.rfind("const", 0) == 0; }
};

// The prototypes the header declares for this build: the blocks under
// POLLEX411SFJ_OLDER_BUILD count for the older build only (and their #else
// for the newer); every other condition of the header holds.
std::map<std::string, std::vector<Param>> Prototypes() {
  std::ifstream in(TERMINAL_HEADER_PATH);
  EXPECT_TRUE(in) << TERMINAL_HEADER_PATH;
#ifdef POLLEX411SFJ_OLDER_BUILD
  const bool older = true;
#else
  const bool older = false;
#endif
  // One entry per open condition: whether its branch counts, and whether it
  // is about the build (only those flip at #else; the header's other
  // conditions hold no prototypes in either branch).
  struct Branch {
    bool counts;
    bool about_build;
  };
  std::vector<Branch> open;
  auto counts = [&] {
    for (const Branch& b : open) {
      if (!b.counts) return false;
    }
    return true;
  };
  std::string kept, line;
  while (std::getline(in, line)) {
    if (line.rfind("#if", 0) == 0) {
      const bool about_build = line.find("POLLEX411SFJ_OLDER_BUILD") != std::string::npos;
      const bool ifdef = line.rfind("#ifdef", 0) == 0;
      open.push_back({!about_build || (ifdef ? older : !older), about_build});
    } else if (line.rfind("#else", 0) == 0) {
      if (!open.empty() && open.back().about_build) open.back().counts = !open.back().counts;
    } else if (line.rfind("#endif", 0) == 0) {
      if (!open.empty()) open.pop_back();
    } else if (counts()) {
      kept += line + "\n";
    }
  }
  // Comments out, then one prototype per statement.
  kept = std::regex_replace(kept, std::regex(R"(/\*[\s\S]*?\*/)"), " ");
  std::map<std::string, std::vector<Param>> prototypes;
  const std::regex prototype(R"(POLLEX411SFJ_API\s+int\s+(\w+)\s*\(([^)]*)\)\s*;)");
  for (std::sregex_iterator it(kept.begin(), kept.end(), prototype), end; it != end; ++it) {
    std::vector<Param> params;
    std::stringstream list((*it)[2].str());
    for (std::string item; std::getline(list, item, ',');) {
      item = std::regex_replace(item, std::regex(R"(\s+)"), " ");
      item = std::regex_replace(item, std::regex(R"(^ | $)"), "");
      if (item.empty() || item == "void") continue;
      const size_t cut = item.find_last_of(" *");
      std::string type = item.substr(0, cut + 1);
      while (!type.empty() && type.back() == ' ') type.pop_back();
      params.push_back({type, item.substr(cut + 1)});
    }
    prototypes[(*it)[1].str()] = params;
  }
  return prototypes;
}

// The size the header documents for an output: by export and parameter,
// else by the parameter's name or type. 0 when it documents none.
size_t DocumentedSize(const std::string& fn, const Param& p) {
  static const std::map<std::string, size_t> kByExport = {
      // Commands every terminal family answers.
      {"SearchId.io", 1},
      // Fee terminals.
      {"UpSJD.buf", 160}, {"UpQuickBH.buf", 30}, {"UpXFBHVersion.version", 6},
      {"UpLimitPWD.out", 3}, {"UpFlash.dst", 128}, {"UpBZB.io", 2}, {"UpTotal.dst", 28},
      {"ReadCZJState.records", 15 * 255}, {"PollexEncrypt.data", 9},
      // Card readers and purses.
      {"ReadPersonalInfo.dst", 247}, {"M_ReadPersonalInfo.dst", 247},
      {"PLX_ReadCardInfo_v01.idCount", 3}, {"PLX_ReadCardInfo_v01.idHex", 20},
      {"PLX_ReadCardInfo_v01.b3Text", 4}, {"PLX_ReadCardInfo_v01.hexA", 8},
      {"PLX_ReadCardInfo_v01.hexB", 8}, {"PLX_ReadCardInfo_v01.head", 3},
      {"PLX_ReadCardInfo_V02.idHex", 20}, {"PLX_ReadCardInfo_V02.name", 30},
      {"PLX_ReadCardInfo_V02.isZero", 1}, {"PLX_ReadCardInfo_V03.idHex", 20},
      {"PLX_ReadCardInfo_V03.name", 30}, {"PLX_ReadCardInfo_V03.isZero", 1},
      {"PLX_ReadPersonBasicInf_V01.name", 30}, {"PLX_ReadPersonBasicInf_V01.b30", 1},
      {"PLX_ReadPersonBasicInf_V01.b35", 1}, {"PLX_ReadPersonBasicInf_V01.hex48", 4},
      {"PLX_ReadPersonBasicInf_V01.idHex", 16}, {"PLX_ReadPersonBasicInf_V01.b60", 10},
      {"PLX_ReadPersonBasicInf_V01.b70", 1}, {"PLX_ReadPersonBasicInf_V02.hex16", 16},
      // Access and list controllers.
      {"UpWhiteVersion.version", 6}, {"UpMode4OneWhiteList.io", 2}, {"UpMode4Holiday.io", 1},
      {"UpMode4TimeSegment.io", 1}, {"QueryMode5OneWhiteList.io", 4},
      {"QueryMode5OneEquipStatus.io", 3},
      // Communication servers.
      {"DownBZ.entry", 18}, {"UpBZMD.io", 2}, {"PLX_UpBZMD.io", 3}, {"UpBZBySerial.io", 2},
      {"PLX_ReadPortPar.io", 1}, {"PLX_GetDialPhoneNo.buf", 26}, {"PLX_GetDllVer.buf", 6},
      // The second fee terminal family.
      {"Get_Virement_ListByDealCardNo.io", 3}, {"GetCountUnitAndMoney.io", 4},
      // Device memory tables.
      {"UpListTable.id", 6}, {"UpListTable.head", 4}, {"UploadRecordTable.id", 6},
      {"UploadRecordTable.headText", 7}, {"UploadRecordList.idHex", 8},
      {"UploadRecordList.id", 6}, {"UploadRecordList.timeText", 12},
      {"UploadRecordList.typeText", 3}, {"ReadMacId.idHex", 8}, {"ReadCJQ_ID.idHex", 8},
      {"ReadPosParam.regHex", 8}, {"ReadPosParam.fieldHex", 4},
      {"Pollex_GetDeviceMac.idHex", 8}, {"Pollex_UpDeviceRecord.record", 15 * sizeof(int)},
  };
  // Names whose size is one throughout a family.
  static const std::map<std::string, size_t> kByName = {
      // Reply buffers, and the pass-through's data.
      {"dst", 255}, {"buf", 255}, {"data", 255}, {"nameBlock", 255},
      // The plain card reads' terminated texts.
      {"serialHex", 11}, {"cardNo", 8}, {"password", 7}, {"id", 5}, {"name", 9}, {"b13", 4},
      // Decimal texts of the device memory tables.
      {"countText", 12}, {"aText", 12}, {"bText", 12}, {"serialText", 12}, {"cardText", 12},
      {"beforeText", 12}, {"afterText", 12}, {"valueText", 12}, {"versionText", 12},
      {"amountText", 12}, {"limitText", 12}};
  if (auto it = kByExport.find(fn + "." + p.name); it != kByExport.end()) return it->second;
  if (p.type == "int*") return sizeof(int);
  if (p.type == "short*") return sizeof(short);
  if (p.type == "unsigned*") return sizeof(unsigned);
  if (auto it = kByName.find(p.name); it != kByName.end()) return it->second;
  return 0;
}

// Opening and closing ports replaces the test's line: they write no
// caller's buffer and stay out of the walk.
bool OpensOrClosesPorts(const std::string& fn) {
  return fn == "IniCom" || fn == "CloseCom" || fn == "Pollex_IniCom" || fn == "Pollex_CloseCom" ||
         fn == "PLX_ConnetZYSFJ" || fn == "PLX_DisConnectZYSFJ";
}

constexpr int kMaxArgs = 12;
using AnyExport = int (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                          intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

class ExportWalk : public LinkTest {
 protected:
  // Every command is answered with `length` bytes, status 0, as the machine
  // it was sent to: `first`, then 0xFF.
  void AnswerEverything(size_t length, uint8_t first) {
    std::string data(length, '\xFF');
    if (length > 0) data[0] = static_cast<char>(first);
    for (int command = 0; command < 256; ++command) {
      device_.On(static_cast<uint8_t>(command), [data](const testing_support::Request& r) {
        testing_support::Answer a = testing_support::Replying(data);
        a.machine = r.machine;
        return a;
      });
    }
  }
};

// The first bytes a reply of `length` bytes is tried with: the largest a
// byte holds, and the counts of 1, 2, 3, 5, 10 and 15-byte entries that make
// the rest of the reply exactly that many entries.
std::vector<uint8_t> FirstBytes(size_t length) {
  std::vector<uint8_t> firsts{0xFF};
  if (length == 0) return firsts;
  for (size_t entry : {1, 2, 3, 5, 10, 15}) {
    const auto count = static_cast<uint8_t>((length - 1) / entry);
    if (std::find(firsts.begin(), firsts.end(), count) == firsts.end()) firsts.push_back(count);
  }
  return firsts;
}

// Calls `fn` once with buffers of documented size, puts its result in
// *result and checks the guards. Returns false when an output has no
// documented size.
bool CallOnce(int port, const std::string& fn, void (*address)(), const std::vector<Param>& params,
              int* result) {
  static const uint8_t route[2] = {9, 1};
  std::vector<std::vector<uint8_t>> buffers;
  std::vector<std::pair<std::string, size_t>> outputs;  // buffer index: name, size
  intptr_t args[kMaxArgs] = {};
  buffers.reserve(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const Param& p = params[i];
    if (!p.IsPointer()) {
      int value = 1;
      if (p.name == "port") value = port;
      if (p.name == "machine") value = 9;
      // The one export that needs a relay gets one: the route's first pair
      // is the server it addresses.
      if (p.name == "hops") value = fn == "UpRecordOneByFwqZD" ? 1 : 0;
      args[i] = value;
      continue;
    }
    if (p.name == "route") {
      args[i] = reinterpret_cast<intptr_t>(route);
      continue;
    }
    if (p.IsConst()) {
      // Inputs: bytes of '1' (a count byte of 49), or the text "1".
      std::vector<uint8_t> input(256, p.type.find("char*") != std::string::npos &&
                                              p.type.find("unsigned") == std::string::npos
                                          ? 0
                                          : '1');
      input[0] = '1';
      buffers.push_back(std::move(input));
      args[i] = reinterpret_cast<intptr_t>(buffers.back().data());
      continue;
    }
    const size_t size = DocumentedSize(fn, p);
    if (size == 0) {
      ADD_FAILURE() << fn << ": the header documents no size for " << p.name;
      return false;
    }
    std::vector<uint8_t> output(size + kGuardSize, kMarker);
    // Values that are read first (counts, io bytes) start as 1.
    if (p.type.find("char") == std::string::npos) {
      const int one = 1;
      std::memcpy(output.data(), &one, std::min(size, sizeof one));
    }
    buffers.push_back(std::move(output));
    outputs.emplace_back(p.name, buffers.size() - 1);
    args[i] = reinterpret_cast<intptr_t>(buffers.back().data());
  }
  const auto call = reinterpret_cast<AnyExport>(address);
  *result = call(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8],
                 args[9], args[10], args[11]);
  for (const auto& [name, index] : outputs) {
    const std::vector<uint8_t>& b = buffers[index];
    const size_t size = b.size() - kGuardSize;
    for (size_t k = size; k < b.size(); ++k) {
      if (b[k] != kMarker) {
        ADD_FAILURE() << fn << " wrote past the " << size << " bytes of " << name;
        break;
      }
    }
  }
  return true;
}

TEST_F(ExportWalk, NoReplyMakesAnExportWritePastItsDocumentedBuffers) {
  const std::map<std::string, std::vector<Param>> prototypes = Prototypes();
  size_t walked = 0, skipped = 0, succeeded = 0;
  for (size_t length : {size_t{255}, size_t{249}, size_t{248}, size_t{161}, size_t{160},
                        size_t{129}, size_t{128}, size_t{71}, size_t{60}, size_t{38}, size_t{31},
                        size_t{30}, size_t{28}, size_t{27}, size_t{26}, size_t{18}, size_t{16},
                        size_t{15}, size_t{12}, size_t{8}, size_t{6}, size_t{5}, size_t{4},
                        size_t{3}, size_t{2}, size_t{1}, size_t{0}}) {
    for (uint8_t first : FirstBytes(length)) {
    SCOPED_TRACE(testing::Message() << "replies of " << length << " bytes, the first "
                                    << int{first});
    AnswerEverything(length, first);
    walked = skipped = 0;
    for (const Export& e : kExports) {
      const auto it = prototypes.find(e.name);
      ASSERT_NE(it, prototypes.end()) << e.name << " is exported but not declared";
      ASSERT_LE(it->second.size(), static_cast<size_t>(kMaxArgs)) << e.name;
      if (OpensOrClosesPorts(e.name)) {
        ++skipped;
        continue;
      }
      int result = 0;
      if (!CallOnce(kPort, e.name, e.address, it->second, &result)) return;
      if (result == 0) ++succeeded;
      ++walked;
    }
    }
  }
  EXPECT_EQ(walked + skipped, std::size(kExports));
  EXPECT_LE(skipped, 6u);
  // The walk reached the exports' copies, not only their refusals.
  EXPECT_GT(succeeded, 2 * walked);
}

}  // namespace
