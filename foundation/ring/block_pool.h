// Blocks of one size for what is made and freed in great numbers: the
// nodes of the ring lists, the script value holders and the storage of
// texts. Blocks are cut from slabs of kSlab bytes, so that each costs its
// size alone, without the heap's own bookkeeping; a freed block goes onto
// a list of its thread and is handed out again before a new one is cut;
// a thread that ends leaves its list to the threads after it. Slabs are
// never given back: what a program once held stays ready for its next
// values. Under AddressSanitizer every block comes from the heap
// and goes back to it, so that the sanitizer still sees each use after
// release and the leak checker each value left behind.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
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
    static_assert(Size >= sizeof(void*) && Size % alignof(void*) == 0);

public:
    static void* Take() {
#ifdef VEL_POOL_OFF
        return ::operator new(Size);
#else
        if (Gone()) return ::operator new(Size);
        Free& f = List();
        if (!f.head) f.Adopt();
        if (Block* b = f.head) {
            f.head = b->next;
            if (!f.head) f.tail = nullptr;
            return b;
        }
        if (f.left < Size) {
            f.at = static_cast<char*>(::operator new(kSlab));
            f.left = kSlab;
        }
        void* p = f.at;
        f.at += Size;
        f.left -= Size;
        return p;
#endif
    }
    static void Give(void* p) noexcept {
        if (!p) return;
#ifdef VEL_POOL_OFF
        ::operator delete(p);
#else
        // After the thread's list has gone (the destructors of static
        // objects) a block is left where it is.
        if (Gone()) return;
        Free& f = List();
        Block* b = static_cast<Block*>(p);
        b->next = f.head;
        f.head = b;
        if (!f.tail) f.tail = b;
#endif
    }

private:
    static constexpr std::size_t kSlab = 64 * 1024 - 64;  // leaves the heap room for its header
    struct Block {
        Block* next;
    };
    // The free blocks of threads that have ended, for the threads that
    // come after them (a front-end runs each script in a thread of its
    // own): never destroyed, as values may end after every thread.
    struct Orphans {
        std::mutex guard;
        std::atomic<bool> any{false};
        Block* head = nullptr;
        Block* tail = nullptr;
    };
    static Orphans& Left() {
        static Orphans* orphans = new Orphans;
        return *orphans;
    }
    struct Free {
        Block* head = nullptr;
        Block* tail = nullptr;
        char* at = nullptr;
        std::size_t left = 0;
        // Takes over the blocks that ended threads left.
        void Adopt() {
            Orphans& o = Left();
            if (!o.any.load(std::memory_order_relaxed)) return;
            std::lock_guard<std::mutex> lock(o.guard);
            head = o.head;
            tail = o.tail;
            o.head = o.tail = nullptr;
            o.any = false;
        }
        ~Free() {
            Gone() = true;
            if (!head) return;
            Orphans& o = Left();
            std::lock_guard<std::mutex> lock(o.guard);
            tail->next = o.head;
            if (!o.head) o.tail = tail;
            o.head = head;
            o.any = true;
        }
    };
    static bool& Gone() {
        thread_local bool gone = false;
        return gone;
    }
    static Free& List() {
        thread_local Free f;
        return f;
    }
};
