/*
 * Copies each handled message into a list under a lock and hands out copies of that list, so a
 * test can read it while messages still arrive.
 */
#pragma once
// A front end for the engine's tests: serves the channel and keeps every
// slot it handled, byte for byte.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/IpcHandler.h"

class ChannelRecorder : public IpcHandler
{
public:
    // Closed here because the lock, the list and this Handle are gone by the time the base
    // destructor runs.
    ~ChannelRecorder() override { Close(); }

    std::vector<ChannelMessage> Messages()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_messages;
    }
    size_t Count() { return Messages().size(); }

protected:
    // Answers false to every write, as this end only listens.
    bool Write(ChannelMessage&, int, const char*, int) override { return false; }
    bool Handle(const ChannelMessage& message) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_messages.push_back(message);
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<ChannelMessage> m_messages;
};

inline std::string Hex(const void* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<const unsigned char*>(bytes)[i];
        // High half first, so the byte 0x3f becomes "3f".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}
