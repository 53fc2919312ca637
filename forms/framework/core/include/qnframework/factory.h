// TUIStdClassFactory: the business functions a package offers, by caption.
// The core keeps only a caption, a class name and a creator; the Qt layer
// creates the frame (see qnframeworkqt/frame.h). Registrations made while a
// package initialises belong to it and are withdrawn when it is unloaded.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qn {

struct TFormClass {
  std::string caption;
  std::string class_name;
  // Creates the form under `parent` (a QWidget* in the Qt layer).
  std::function<void*(void* parent)> create;
  const void* owner = nullptr;  // the package that registered it
};

class TUIStdClassFactory {
 public:
  // Offers a form under a caption. A caption already taken is refused (and
  // logged); returns whether it was added.
  static bool Create(const std::string& caption, const std::string& class_name,
                     std::function<void*(void* parent)> create);

  static const TFormClass* Find(const std::string& caption);
  static std::vector<std::string> Captions();  // in registration order
  static void Withdraw(const void* owner);
  static void Clear();

  // The owner new registrations are tagged with (the package being loaded).
  static const void* CurrentOwner();
  static void SetCurrentOwner(const void* owner);
};

}  // namespace qn
