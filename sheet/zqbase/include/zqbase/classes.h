// Run-time class information, the persistent base and the component base.
//
// A class that takes part in streaming, assignment messages or class-id
// lookups declares ZQ_CLASS(Name, Base) in its body: that gives it a static
// ClassInfo with its name (the name that streams and registries use, which
// need not be the C++ spelling) and its parent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zqbase {

class Persistent;
class Component;

// The description of one class: its stream name, its parent and, for classes
// that can be created by name, a factory.
struct ClassInfo {
  std::string_view name;
  const ClassInfo* parent = nullptr;
  // Creates an instance owned by `owner` (may be null); null when the class
  // cannot be created by name (abstract classes).
  Persistent* (*create)(Component* owner) = nullptr;

  bool InheritsFrom(const ClassInfo& other) const;
};

#define ZQ_CLASS(Name, Base)                                                     \
 public:                                                                         \
  static const ::zqbase::ClassInfo& StaticClass() {                              \
    static const ::zqbase::ClassInfo info{#Name, &Base::StaticClass(), nullptr}; \
    return info;                                                                 \
  }                                                                              \
  const ::zqbase::ClassInfo& ClassType() const override { return StaticClass(); }

// Like ZQ_CLASS, for a class that can be created by name with a constructor
// taking its owner component.
#define ZQ_CREATABLE_CLASS(Name, Base)                                                        \
 public:                                                                                      \
  static const ::zqbase::ClassInfo& StaticClass() {                                           \
    static const ::zqbase::ClassInfo info{                                                    \
        #Name, &Base::StaticClass(),                                                          \
        [](::zqbase::Component* owner) -> ::zqbase::Persistent* { return new Name(owner); }}; \
    return info;                                                                              \
  }                                                                                           \
  const ::zqbase::ClassInfo& ClassType() const override { return StaticClass(); }

// A single-handler event, as the components publish them (OnChange, ...).
using NotifyEvent = std::function<void(Persistent* sender)>;

// The root of every object that can be assigned from another and streamed.
class Persistent {
 public:
  virtual ~Persistent() = default;
  static const ClassInfo& StaticClass();
  virtual const ClassInfo& ClassType() const { return StaticClass(); }
  std::string_view ClassName() const { return ClassType().name; }
  bool InheritsFrom(const ClassInfo& info) const { return ClassType().InheritsFrom(info); }

  // Copies `source` into this object. The default asks the source to
  // AssignTo this object; when neither side knows how, raises EConvertError
  // "Cannot assign a <source class> to a <this class>" ("nil" for no source).
  virtual void Assign(const Persistent* source);

  // The name shown in messages about this object.
  virtual std::string GetNamePath() const { return std::string(ClassName()); }

 protected:
  virtual void AssignTo(Persistent* dest) const;

 private:
  void AssignError(const Persistent* source) const;
};

enum class ComponentState : uint32_t {
  kLoading = 1 << 0,
  kReading = 1 << 1,
  kWriting = 1 << 2,
  kDestroying = 1 << 3,
  kDesigning = 1 << 4,
  kUpdating = 1 << 5,
};

enum class Operation { kInsert, kRemove };

// A named object with an owner. The owner destroys the components it owns;
// destroying a component removes it from its owner. Free notification tells
// other components when one goes away, so they can drop references to it.
class Component : public Persistent {
 public:
  explicit Component(Component* owner = nullptr);
  ~Component() override;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  static const ClassInfo& StaticClass();
  const ClassInfo& ClassType() const override { return StaticClass(); }

  Component* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  // Raises EComponentError when the name is not an identifier (letters,
  // digits, '_', not starting with a digit; empty is allowed) or when another
  // component of the same owner has it (case-insensitive).
  virtual void SetName(const std::string& name);
  int32_t Tag() const { return tag_; }
  void SetTag(int32_t tag) { tag_ = tag; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  Component* Components(int index) const;
  Component* FindComponent(std::string_view name) const;
  void InsertComponent(Component* component);
  void RemoveComponent(Component* component);
  void DestroyComponents();

  bool HasState(ComponentState state) const { return (state_ & static_cast<uint32_t>(state)) != 0; }
  void SetState(ComponentState state, bool on);
  // Streaming marks a component as loading; Loaded clears the mark.
  void BeginLoading() { SetState(ComponentState::kLoading, true); }
  virtual void Loaded() { SetState(ComponentState::kLoading, false); }
  // Sets the destroying state on this component and the ones it owns.
  void Destroying();

  // Asks to be told (through Notification with kRemove) when `other` is
  // destroyed; the link is mutual and dropped when either side goes.
  void FreeNotification(Component* other);
  void RemoveFreeNotification(Component* other);

  std::string GetNamePath() const override { return name_; }

 protected:
  // Told about components inserted into or removed from this owner, and about
  // destroyed components this one asked free notification for.
  virtual void Notification(Component* component, Operation operation);

 private:
  void Insert(Component* component);
  void Remove(Component* component);
  void ValidateRename(Component* component, const std::string& old_name,
                      const std::string& new_name) const;

  Component* owner_ = nullptr;
  std::string name_;
  int32_t tag_ = 0;
  uint32_t state_ = 0;
  std::vector<Component*> components_;
  std::vector<Component*> free_notifies_;
};

// The process-wide registry of classes that streams and the clipboard create
// by name.
void RegisterClass(const ClassInfo& info);
void UnregisterClass(const ClassInfo& info);
// The registered class of that name (case-insensitive), or null.
const ClassInfo* GetClass(std::string_view name);
// Like GetClass, but raises EClassNotFound "Class <name> not found".
const ClassInfo& FindClass(std::string_view name);

}  // namespace zqbase
