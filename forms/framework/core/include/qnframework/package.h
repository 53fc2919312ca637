// Packages are shared libraries with two entry points, called by the loader in
// this order and never from static initialisers:
//   extern "C" int QNPackageInitialize(void);  // 0 when the package is ready
//   extern "C" void QNPackageFinalize(void);
// The initialiser registers forms (TUIStdClassFactory), creates command modules
// and installs services; the finaliser undoes it. Whatever a package left
// registered is withdrawn by the loader before the library is closed, so no
// pointer into an unloaded library survives.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qn {

class TPackage;

class TPackageLoader {
 public:
  TPackageLoader();
  ~TPackageLoader();  // unloads every package, last loaded first
  TPackageLoader(const TPackageLoader&) = delete;
  TPackageLoader& operator=(const TPackageLoader&) = delete;

  // Returns an id (> 0), or 0 with `error` set when the library cannot be
  // opened, lacks an entry point or refuses to initialise. A path (a name
  // with a slash) must name a regular file ("path: cause" otherwise); a
  // bare name is found by the system's library search.
  int Load(const std::string& path, std::string& error);
  bool Unload(int id);
  void UnloadAll();
  std::vector<std::string> Loaded() const;

 private:
  std::vector<std::unique_ptr<TPackage>> packages_;
  int next_id_ = 1;
};

// Package side: owns what the package created at load (command modules and
// other objects) and destroys it at finalisation, last created first.
class TPackageObjects {
 public:
  template <typename T, typename... Args>
  T& Add(Args&&... args) {
    auto holder = std::make_unique<Holder<T>>(std::forward<Args>(args)...);
    T& ref = holder->value;
    items_.push_back(std::move(holder));
    return ref;
  }
  void Clear() {
    while (!items_.empty()) items_.pop_back();
  }
  ~TPackageObjects() { Clear(); }

 private:
  struct Base {
    virtual ~Base() = default;
  };
  template <typename T>
  struct Holder : Base {
    template <typename... Args>
    explicit Holder(Args&&... args) : value(std::forward<Args>(args)...) {}
    T value;
  };
  std::vector<std::unique_ptr<Base>> items_;
};

}  // namespace qn
