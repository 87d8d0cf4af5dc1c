// Owning holders for a COM interface reference and for a VARIANT.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <utility>

namespace fendrel {

template <class T>
class Com_ref {
public:
    Com_ref() = default;
    ~Com_ref() {
        if (pointer_) pointer_->Release();
    }
    Com_ref(Com_ref&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    Com_ref(const Com_ref&) = delete;
    Com_ref& operator=(const Com_ref&) = delete;
    Com_ref& operator=(Com_ref&&) = delete;

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    void** out() { return reinterpret_cast<void**>(&pointer_); }

private:
    T* pointer_ = nullptr;
};

struct Owned_variant {
    VARIANT value;
    Owned_variant() { VariantInit(&value); }
    ~Owned_variant() { VariantClear(&value); }
    Owned_variant(const Owned_variant&) = delete;
    Owned_variant& operator=(const Owned_variant&) = delete;

    // Hands the value over; this holder keeps nothing.
    VARIANT release() {
        VARIANT held = value;
        VariantInit(&value);
        return held;
    }
};

}  // namespace fendrel
