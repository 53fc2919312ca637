// The about box of the campus-card system and the version the framework
// reports: the image data module (two style sets of pictures drawn at run
// time), the about dialog and the about service.
#pragma once

#include <memory>
#include <string>

#include "qnframework/services.h"
#include "qnframeworkqt/about_base.h"

namespace qnabout {

inline constexpr const char* kTitle = "校园一卡通管理系统";
inline constexpr const char* kVersionLabel = "版本  LQ_1.0.0.112";
inline constexpr const char* kVersion = "1.0.0.1";
inline constexpr const char* kRights = "版权所有 (C) 校园一卡通管理系统开发组。保留所有权利。";

// The image data module: "Default" (active) and "Light" (inactive), group 3,
// each with the items Title, TitleBar and Quintrel.
class TdmQNCopyRight {
 public:
  TdmQNCopyRight();
  qn::TUIImages DefaultImages{"Default", qn::kAboutImageGroup, true};
  qn::TUIImages LightImages{"Light", qn::kAboutImageGroup, false};
};

class TdlgAbout : public qn::TdlgQNBaseAbout {
  Q_OBJECT
 public:
  explicit TdlgAbout(QWidget* parent = nullptr);
};

class TQNCopyRight : public qn::IAboutSystem {
 public:
  // Shows a TdlgAbout modally and frees it.
  void ShowAbout() override;
  std::string GetVersion() override { return kVersion; }
};

// Package state: the data module lives from load to unload.
void Load();
void Unload();
TdmQNCopyRight* DataModule();

}  // namespace qnabout
