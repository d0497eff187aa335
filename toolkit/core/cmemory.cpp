/*
 * Keeps memory blocks in one table keyed by handle, and lets a cMemory own one handle at a time.
 * The free functions hold the mutex for each table access and count locks per block, while cMemory
 * takes at most one of those locks and caches the pointer it got. Giving up a block goes through
 * UnlockMemory first, because unlocking needs the handle still set.
 */
#include "toolkit/core/cmemory.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kvx {
namespace globalmem {
namespace {

struct Block {
    std::vector<std::byte> bytes;
    int locks = 0;
};

std::mutex mu;
std::unordered_map<Handle, std::unique_ptr<Block>>& Blocks() {
    static std::unordered_map<Handle, std::unique_ptr<Block>> blocks;
    return blocks;
}

// The caller must hold mu, and the result is good only while the block stays in the table.
Block* Find(Handle h) {
    auto it = Blocks().find(h);
    return it == Blocks().end() ? nullptr : it->second.get();
}

}  // namespace

Handle Alloc(unsigned, std::size_t size) {
    std::lock_guard lock(mu);
    auto b = std::make_unique<Block>();
    b->bytes.resize(size);  // zero-filled, whatever the flags say
    // The handle is the block's own address. The table holds a unique_ptr, so growing it never
    // moves the block.
    const Handle h = reinterpret_cast<Handle>(b.get());
    Blocks().emplace(h, std::move(b));
    return h;
}

void* Lock(Handle h) {
    std::lock_guard lock(mu);
    Block* b = Find(h);
    if (!b) return nullptr;
    ++b->locks;
    // data() of an empty vector may be null, which LockMemory would take for failure, so a
    // zero-size block gives its own address instead. Nothing may be written through it.
    return b->bytes.empty() ? static_cast<void*>(b) : b->bytes.data();
}

bool Unlock(Handle h) {
    std::lock_guard lock(mu);
    Block* b = Find(h);
    if (!b || b->locks == 0) return false;
    return --b->locks > 0;
}

Handle Free(Handle h) {
    std::lock_guard lock(mu);
    return Blocks().erase(h) ? 0 : h;
}

std::size_t Size(Handle h) {
    std::lock_guard lock(mu);
    Block* b = Find(h);
    return b ? b->bytes.size() : 0;
}

}  // namespace globalmem

void cMemory::SetHandle(globalmem::Handle h) {
    FreeMemory();
    handle_ = h;
    // The old block's lock pointer must not outlive the block it pointed into.
    pointer_ = nullptr;
}

void* cMemory::Pointer() {
    if (!handle_) return nullptr;
    if (!pointer_) pointer_ = globalmem::Lock(handle_);
    return pointer_;
}

long cMemory::Size() const { return handle_ ? static_cast<long>(globalmem::Size(handle_)) : 0; }

bool cMemory::AllocateMemory(long size, unsigned flags) {
    FreeMemory();
    if (size < 0) return false;
    handle_ = globalmem::Alloc(flags, static_cast<std::size_t>(size));
    return handle_ != 0;
}

bool cMemory::LockMemory() {
    if (!handle_ || pointer_) return false;
    pointer_ = globalmem::Lock(handle_);
    return pointer_ != nullptr;
}

void cMemory::UnlockMemory() {
    if (pointer_) {
        globalmem::Unlock(handle_);
        pointer_ = nullptr;
    }
}

void cMemory::FreeMemory() {
    UnlockMemory();
    if (handle_) globalmem::Free(handle_);
    handle_ = 0;
}

void cMemory::ReleaseDontFreeMemory() {
    UnlockMemory();
    handle_ = 0;
}

}  // namespace kvx
