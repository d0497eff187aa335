#pragma once
// Owner of one movable memory block addressed by a handle, for records that are
// handed over by handle (the help window's position). Handles are checked: a
// handle that names no live block reads as size 0 and cannot be locked.
#include <cstddef>
#include <cstdint>

namespace kvx {

namespace globalmem {
using Handle = std::uintptr_t;
inline constexpr unsigned kZeroInit = 0x40, kMoveable = 0x2;
Handle Alloc(unsigned flags, std::size_t size);  // 0 on failure
void* Lock(Handle h);                            // nullptr for a dead handle
bool Unlock(Handle h);                           // true while still locked
Handle Free(Handle h);                           // 0 on success, else h
std::size_t Size(Handle h);
}  // namespace globalmem

class cMemory {
public:
    cMemory() = default;
    cMemory(const cMemory&) = delete;
    cMemory& operator=(const cMemory&) = delete;
    ~cMemory() { FreeMemory(); }

    globalmem::Handle Handle() const { return handle_; }
    // Frees a block already held and adopts h.
    void SetHandle(globalmem::Handle h);
    // Locks the block when not locked; 0 when there is no block.
    void* Pointer();
    long Size() const;

    bool AllocateMemory(long size, unsigned flags);
    // True only when this call obtained the pointer; false when already locked.
    bool LockMemory();
    void UnlockMemory();
    void FreeMemory();
    // Gives the block up without freeing it: whoever took the handle owns it.
    void ReleaseDontFreeMemory();

private:
    globalmem::Handle handle_ = 0;
    void* pointer_ = nullptr;
};

}  // namespace kvx
