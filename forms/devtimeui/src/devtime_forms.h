// devtimeui: the time segments in which each consumption device may be used,
// with the spending limits of each - the commands (TdmEquipTimeDef declares,
// TdmEquipTimeImp binds), a query form and a maintenance form.
#pragma once

#include <vector>

#include "qnframework/bound_command.h"
#include "qnframeworkqt/templates.h"

namespace devtime {

// The four commands: query 820144, add 820141, change 820142, delete 820143.
const std::vector<qn::TBoundCommand>& EquipTimeCommands();

class TdmEquipTimeDef : public qn::TCommandModule {
 public:
  TdmEquipTimeDef();
};

class TdmEquipTimeImp : public qn::TCommandModule {
 public:
  TdmEquipTimeImp();
};

// "设备时间段信息查询"
class TfaqhQueryEquipTime : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  explicit TfaqhQueryEquipTime(QWidget* parent = nullptr);
  void Init() override;
};

// "设备时间段信息设置"
class TfaqhSetEquipTime : public qn::TfaqhSetParamsTemp {
  Q_OBJECT
 public:
  explicit TfaqhSetEquipTime(QWidget* parent = nullptr);
  void Init() override;
};

// Package load and unload: forms, then the two modules.
void Load();
void Unload();

}  // namespace devtime
