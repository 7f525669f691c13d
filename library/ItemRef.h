// A holder's reference to a shared media item (or anything with AddRef/Release): the item lives at
// least as long as the reference.
#pragma once
#include <utility>

template <typename T>
class CountedRef {
public:
    CountedRef() = default;
    CountedRef(T* target) : held(target)  // NOLINT: taking a reference is what a holder does
    {
        if (held)
            held->AddRef();
    }
    CountedRef(const CountedRef& other) : CountedRef(other.held) {}
    CountedRef(CountedRef&& other) noexcept : held(std::exchange(other.held, nullptr)) {}
    ~CountedRef() { reset(); }
    CountedRef& operator=(CountedRef other) noexcept
    {
        std::swap(held, other.held);
        return *this;
    }

    void reset()
    {
        if (T* old = std::exchange(held, nullptr))
            old->Release();
    }
    T* get() const { return held; }
    T* operator->() const { return held; }
    T& operator*() const { return *held; }
    explicit operator bool() const { return held != nullptr; }

private:
    T* held = nullptr;
};

class ContentItem;
using ItemRef = CountedRef<ContentItem>;
