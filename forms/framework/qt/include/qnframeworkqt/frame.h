// TQNFrame: base of every business form. It owns the form's work views, runs
// the form's handlers through Dispatch (which shows any failure through the
// dialog service instead of letting it escape), offers a wait box of its own
// and knows how to show the first page of the page control that holds it.
//
// A package registers its forms with RegisterForm<T>(caption, class name) in
// its initialiser; the host creates them with CreateForm(caption, parent),
// which also runs Init after the form is placed.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qnframework/context.h"
#include "qnframework/factory.h"
#include "qnframework/workview.h"

class QLabel;

namespace qn {

class TWVRequest;

class TQNFrame : public QWidget {
  Q_OBJECT

 public:
  explicit TQNFrame(QWidget* parent = nullptr);
  ~TQNFrame() override;

  // Runs once after the form is placed (by CreateForm, or by the form that
  // embeds it). Descendants call the inherited Init first.
  virtual void Init();

  // The work view debug tools show; forms with more views pick one.
  virtual TWorkView* MainWorkView() { return &WorkView; }
  TWorkView WorkView{"WorkView"};

  // The form's own wait box (not the dialog service's).
  void ShowWaiting(const QString& text);
  void CloseWaiting();
  bool IsWaiting() const;

  // Runs a handler; a request failure, conversion error or any other
  // exception is shown with ShowError and the handler ends there. A request
  // refused for an invalid input is shown with ShowWarning naming the field
  // as the form labels it, and the focus goes to the field's control.
  // Returns whether the handler completed.
  bool Dispatch(const std::function<void()>& handler);

  // The enabled control of this form that edits `field` (else any control
  // showing it), or null.
  QWidget* ControlOf(const TWVField& field) const;
  // Whether a person can change `field` here: a control of this form edits
  // it and is enabled, not read-only.
  bool Editable(const TWVField& field) const;

  // Whether the form's checks (its monitors, and the send-time check of the
  // requests it sends through ChecksScope) look at `field` as the form
  // stands. Every field, unless a template says otherwise: a check must
  // never block what a person cannot correct on the page shown.
  virtual bool Checks(const TWVField& field) const;
  TWVFieldScope ChecksScope() const {
    return [this](const TWVField& field) { return Checks(field); };
  }

  // The dialog service, fetched anew at each use (null when none).
  static IDialogSystem* Dialogs();
  static TDataDictionary* Dictionary();

  // Field monitors: the handler gets the joint validity of `fields` that
  // Checks leaves in.
  TWVFieldMonitor& AddMonitor(TWorkView& view, std::vector<std::string> fields,
                              std::function<void(bool)> handler);
  void CheckMonitors();

  // When this form sits on a page of a QTabWidget, shows that widget's first page.
  void ShowHolderFirstPage();

  // The form's requests, each with the work view it sends from, so that a
  // tool can walk what a form binds. Templates declare theirs; a form
  // declares the requests it adds.
  struct TRequestUse {
    TWVRequest* request;
    TWorkView* view;
  };
  void DeclareRequest(TWVRequest& request, TWorkView& view) {
    requests_.push_back({&request, &view});
  }
  const std::vector<TRequestUse>& Requests() const { return requests_; }

 private:
  void ShowInvalidInput(const TWVField& field);
  std::vector<TRequestUse> requests_;
  std::vector<std::unique_ptr<TWVFieldMonitor>> monitors_;
  QLabel* wait_box_ = nullptr;
};

// Class-factory helpers of the Qt layer.
template <typename Form>
bool RegisterForm(const std::string& caption, const std::string& class_name) {
  return TUIStdClassFactory::Create(caption, class_name, [](void* parent) -> void* {
    return static_cast<TQNFrame*>(new Form(static_cast<QWidget*>(parent)));
  });
}

// Creates the form registered under `caption` without running Init; null
// when no such form is registered, or when building it failed (the failure
// is shown and logged).
TQNFrame* NewForm(const std::string& caption, QWidget* parent);
// Runs Init of a placed form, then lets its monitors set the buttons. An Init
// failure is shown and the form is kept.
void StartForm(TQNFrame* form);
// NewForm, then StartForm.
TQNFrame* CreateForm(const std::string& caption, QWidget* parent);

inline QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
inline std::string S(const QString& text) { return text.toStdString(); }

}  // namespace qn
