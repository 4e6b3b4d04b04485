#pragma once
// The owner of one reference to a reference-counted object (a device, a texture, a vertex buffer):
// the reference is given back with Release() when the owner goes, is reset or is assigned another
// owner's reference. Move-only: a copy would need AddRef, and nothing here shares references.

#include <concepts>

namespace platform {

template <typename T>
concept Releasable = requires(T* object) {
    object->Release();
};

// Holds one reference to a T; null holds none. The holder never calls AddRef: it adopts the
// reference a creation call handed out.
template <typename T> class ReleasePtr {
  public:
    ReleasePtr() = default;
    // Adopts the reference `object` stands for; null is allowed.
    explicit ReleasePtr(T* object) noexcept : object_(object) {}
    ReleasePtr(ReleasePtr&& other) noexcept : object_(other.release()) {}
    ReleasePtr& operator=(ReleasePtr&& other) noexcept {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ReleasePtr(const ReleasePtr&) = delete;
    ReleasePtr& operator=(const ReleasePtr&) = delete;
    ~ReleasePtr() { reset(); }

    [[nodiscard]] T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Releases the reference held, then adopts `object` (null: holds nothing). The old reference
    // is released even when it is the same object: each reference is given back once.
    void reset(T* object = nullptr) {
        static_assert(Releasable<T>, "the held type needs Release()");
        T* old = object_;
        object_ = object;
        if (old)
            old->Release();
    }
    // Gives the reference up without releasing it: the caller releases it.
    [[nodiscard]] T* release() {
        T* object = object_;
        object_ = nullptr;
        return object;
    }
    // Releases the reference held and gives the address of the (now null) pointer, for a creation
    // call that writes a new reference through a T** out-parameter.
    [[nodiscard]] T** put() {
        reset();
        return &object_;
    }

  private:
    T* object_ = nullptr;
};

} // namespace platform
