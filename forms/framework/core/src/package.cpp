#include "qnframework/package.h"

#include <dlfcn.h>

#include "platform/file_system.h"
#include "qnframework/command.h"
#include "qnframework/context.h"
#include "qnframework/factory.h"

namespace qn {

class TPackage {
 public:
  int id = 0;
  std::string path;
  void* handle = nullptr;
  void (*finalize)() = nullptr;
};

namespace {

// Registrations made by the package's own code are tagged with the package.
class OwnerScope {
 public:
  explicit OwnerScope(const void* owner) : saved_(TUIStdClassFactory::CurrentOwner()) {
    TUIStdClassFactory::SetCurrentOwner(owner);
  }
  ~OwnerScope() { TUIStdClassFactory::SetCurrentOwner(saved_); }

 private:
  const void* saved_;
};

// A path is looked at before the library loader opens it: it would wait for
// a writer on a named pipe, or read a device without end. Only a regular
// file passes; the file layer refuses anything else without waiting. A bare
// library name is no path: the library loader looks it up in the system's
// library folders.
bool IsLoadableFile(const std::string& path, std::string& error) {
  if (path.find('/') == std::string::npos) return true;
  platform::FileError failure;
  if (platform::CurrentFileSystem().OpenForReading(path, &failure)) return true;
  error = failure.Message();
  return false;
}

void Withdraw(TPackage& p) {
  TUIStdClassFactory::Withdraw(&p);
  TCommandRegistry::Instance().WithdrawPackage(&p);
  if (TFrameworkContext* context = Context()) context->WithdrawServicesOf(&p);
}

}  // namespace

TPackageLoader::TPackageLoader() = default;
TPackageLoader::~TPackageLoader() { UnloadAll(); }

int TPackageLoader::Load(const std::string& path, std::string& error) {
  if (!IsLoadableFile(path, error)) return 0;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = why ? why : ("cannot open " + path);
    return 0;
  }
  auto init = reinterpret_cast<int (*)()>(dlsym(handle, "QNPackageInitialize"));
  auto fini = reinterpret_cast<void (*)()>(dlsym(handle, "QNPackageFinalize"));
  if (!init || !fini) {
    error = path + " is not a package: QNPackageInitialize or QNPackageFinalize is missing";
    dlclose(handle);
    return 0;
  }
  auto package = std::make_unique<TPackage>();
  package->id = next_id_++;
  package->path = path;
  package->handle = handle;
  package->finalize = fini;
  int rc = 0;
  {
    OwnerScope scope(package.get());
    rc = init();
  }
  if (rc != 0) {
    {
      OwnerScope scope(package.get());
      fini();
    }
    Withdraw(*package);
    dlclose(handle);
    error = path + " refused to initialise (" + std::to_string(rc) + ")";
    return 0;
  }
  int id = package->id;
  packages_.push_back(std::move(package));
  return id;
}

bool TPackageLoader::Unload(int id) {
  for (auto it = packages_.begin(); it != packages_.end(); ++it) {
    if ((*it)->id != id) continue;
    TPackage& p = **it;
    {
      OwnerScope scope(&p);
      p.finalize();
    }
    Withdraw(p);
    dlclose(p.handle);
    packages_.erase(it);
    return true;
  }
  return false;
}

void TPackageLoader::UnloadAll() {
  while (!packages_.empty()) Unload(packages_.back()->id);
}

std::vector<std::string> TPackageLoader::Loaded() const {
  std::vector<std::string> paths;
  for (const auto& p : packages_) paths.push_back(p->path);
  return paths;
}

}  // namespace qn
