// Blocks of one size kept for reuse, for what the machine makes and frees
// at nearly every step: the value holders and the storage of scalar
// values. A freed block goes onto a list of the thread (up to kKeep of
// them) and is handed out again before the heap is asked; the lists are
// freed when their thread ends. Under AddressSanitizer every block comes
// from the heap and goes back to it, so that the sanitizer still sees each
// use after release and the leak checker each value left behind.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VEL_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_POOL_OFF 1
#endif
#endif

template <std::size_t Size>
class BlockPool {
    static_assert(Size >= sizeof(void*));

public:
    static void* Take() {
#ifdef VEL_POOL_OFF
        return ::operator new(Size);
#else
        if (Gone()) return ::operator new(Size);
        Free& f = List();
        if (Block* b = f.head) {
            f.head = b->next;
            --f.count;
            return b;
        }
        return ::operator new(Size);
#endif
    }
    static void Give(void* p) noexcept {
        if (!p) return;
#ifdef VEL_POOL_OFF
        ::operator delete(p);
#else
        if (Gone()) {
            ::operator delete(p);
            return;
        }
        Free& f = List();
        if (f.count >= kKeep) {
            ::operator delete(p);
            return;
        }
        Block* b = static_cast<Block*>(p);
        b->next = f.head;
        f.head = b;
        ++f.count;
#endif
    }

private:
    static constexpr std::size_t kKeep = 4096;
    struct Block {
        Block* next;
    };
    struct Free {
        Block* head = nullptr;
        std::size_t count = 0;
        ~Free() {
            while (Block* b = head) {
                head = b->next;
                ::operator delete(b);
            }
            Gone() = true;
        }
    };
    // Set once the thread's list is gone: values that end later (in the
    // destructors of static objects) go straight back to the heap.
    static bool& Gone() {
        thread_local bool gone = false;
        return gone;
    }
    static Free& List() {
        thread_local Free f;
        return f;
    }
};

// A scalar of type T in a pooled block.
template <class T>
T* NewPooled(T value) {
    static_assert(sizeof(T) <= 8);
    return new (BlockPool<8>::Take()) T(value);
}
template <class T>
void DeletePooled(T* p) noexcept {
    if (!p) return;
    p->~T();
    BlockPool<8>::Give(p);
}
