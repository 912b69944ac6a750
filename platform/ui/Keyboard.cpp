// Stands in for the key state of the Windows API (see Keyboard.h).
#include "platform/ui/Keyboard.h"

#include <array>
#include <mutex>

namespace {

// Keeps one mutex-guarded table of down and toggle flags. The setters write it; both query calls
// read it through State, which packs a key's two flags into a SHORT. Codes outside 0 to 255 read
// as 0 and are ignored when set.
struct KeyTable {
    std::mutex lock;
    std::array<bool, 256> down{};
    std::array<bool, 256> toggled{};
};

KeyTable& Keys()
{
    // Allocated once and not deleted, so static destructors that still ask for keys find the table
    // alive.
    static KeyTable* keys = new KeyTable;
    return *keys;
}

SHORT State(int key)
{
    if (key < 0 || key > 255)
        return 0;
    KeyTable& keys = Keys();
    std::lock_guard<std::mutex> guard(keys.lock);
    bool down = keys.down[size_t(key)];
    if (key == VK_SHIFT)
        down = down || keys.down[VK_LSHIFT] || keys.down[VK_RSHIFT];
    if (key == VK_CONTROL)
        down = down || keys.down[VK_LCONTROL] || keys.down[VK_RCONTROL];
    return SHORT((down ? 0x8000 : 0) | (keys.toggled[size_t(key)] ? 1 : 0));
}

} // namespace

extern "C" SHORT WINAPI GetKeyState(int key)
{
    return State(key);
}

extern "C" SHORT WINAPI GetAsyncKeyState(int key)
{
    return State(key);
}

void QvSetKeyState(int key, bool down)
{
    if (key < 0 || key > 255)
        return;
    KeyTable& keys = Keys();
    std::lock_guard<std::mutex> guard(keys.lock);
    // A repeated press of a key already down leaves the toggle alone: down, down, up, down flips
    // it twice.
    if (down && !keys.down[size_t(key)])
        keys.toggled[size_t(key)] = !keys.toggled[size_t(key)];
    keys.down[size_t(key)] = down;
}

void QvResetKeyState()
{
    KeyTable& keys = Keys();
    std::lock_guard<std::mutex> guard(keys.lock);
    keys.down.fill(false);
    keys.toggled.fill(false);
}
