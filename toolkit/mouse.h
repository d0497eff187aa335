#pragma once
// Shows a mouse pointer for the life of one object: windows hold one for a
// long step and the old pointer returns when it ends.
#include <cstdint>

namespace kvx {

class CMouse {
public:
    CMouse() = default;
    CMouse(const CMouse&) = delete;
    CMouse& operator=(const CMouse&) = delete;
    ~CMouse();

    // Window pointer numbers: 0 default, 1 arrow, 2 cross, 3 I-beam, 11
    // hourglass, 13 arrow and hourglass ... The first call keeps the pointer
    // shown before it for the object's end.
    void SetPointer(int32_t Pointer);

private:
    bool saved_ = false;
};

}  // namespace kvx
