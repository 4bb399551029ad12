// Weak handles to scene objects. The scene owns every Node and Component; everybody else keeps a
// Ref<T>, which reads as empty once its object is destroyed ("if the widget still exists" is `if (ref)`).
#pragma once

#include <cassert>
#include <memory>
#include <type_traits>

namespace engine {

// Base of Node and Component: holds the liveness cell that every Ref to the object shares.
class Trackable {
 public:
  Trackable() : _cell(std::make_shared<bool>(true)) {}
  Trackable(const Trackable&) = delete;
  Trackable& operator=(const Trackable&) = delete;
  virtual ~Trackable() { *_cell = false; }

  // False once destroyed, even while the memory is still held until the end of the frame step.
  bool IsAlive() const { return *_cell; }
  const std::shared_ptr<bool>& LivenessCell() const { return _cell; }

 protected:
  // Called by the scene when the object is destroyed; its memory is released at a later safe point.
  void MarkDead() { *_cell = false; }

 private:
  std::shared_ptr<bool> _cell;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : _ptr(object), _cell(object ? object->LivenessCell() : nullptr) {}
  Ref(T& object) : Ref(&object) {}
  template <class U>
  requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& other)
      : Ref(static_cast<T*>(other.Get())) {}

  // The object, or nullptr once it was destroyed.
  T* Get() const { return _cell && *_cell ? _ptr : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const {
    T* p = Get();
    assert(p && "Ref used after its object was destroyed; check it first");
    return p;
  }
  T& operator*() const { return *operator->(); }
  void Reset() { *this = Ref(); }

  // Checked down-cast: empty when the object is gone or is not a U.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(Get()));
  }

  // Two handles are equal when they name the same live object (or both are empty).
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }

 private:
  T* _ptr = nullptr;
  std::shared_ptr<bool> _cell;
};

}  // namespace engine
