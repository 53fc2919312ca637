// One small form per template, used by the Qt tests and, as a package, by the
// host program's tests.
#pragma once

#include "qnframeworkqt/templates.h"

namespace testforms {

class TfaTestQuery : public qn::TfaqhSimpleQueryTemp {
  Q_OBJECT
 public:
  explicit TfaTestQuery(QWidget* parent = nullptr);
  void Init() override;
};

class TfaTestInput : public qn::TfaqhInputTemp {
  Q_OBJECT
 public:
  explicit TfaTestInput(QWidget* parent = nullptr);
  void Init() override;
};

class TfaTestEntry : public qn::TfaInputTemp {
  Q_OBJECT
 public:
  explicit TfaTestEntry(QWidget* parent = nullptr);
};

class TfaTestParams : public qn::TfaqhSetParamsTemp {
  Q_OBJECT
 public:
  explicit TfaTestParams(QWidget* parent = nullptr);
  void Init() override;

 protected:
  void btnOKClick() override;
};

void RegisterTemplateForms();

}  // namespace testforms
