#include "IpcHandler.h"

#include <cstring>

#include "base/ChannelNames.h"
#include "base/DebugLog.h"
#include "platform/win32/Event.h"
#include "platform/win32/File.h"
#include "platform/win32/FileMapping.h"
#include "platform/win32/Sync.h"
#include "platform/win32/Thread.h"

namespace {

constexpr DWORD kSendWait = 250;
// How soon the listener notices that it is to end.
constexpr DWORD kListenerPoll = 10;

bool Refuse(const char* what)
{
    GetDebugLog() << "IpcHandler::Open: " << what << " (error " << GetLastError() << ")" << std::endl;
    return false;
}

} // namespace

IpcHandler::~IpcHandler()
{
    Close();
}

bool IpcHandler::Open(bool client)
{
    Close();
    if (!client) {
        m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(ChannelMessage),
                                       ChannelNames::SharedSection);
        if (m_mapping != NULL && GetLastError() == ERROR_ALREADY_EXISTS) {
            Discard();
            GetDebugLog() << "IpcHandler::Open: another front end serves the channel" << std::endl;
            return false;
        }
    } else {
        m_mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, ChannelNames::SharedSection);
    }
    if (m_mapping == NULL)
        return Refuse(client ? "no front end serves the channel" : "the section could not be made");
    if (client && (m_sendLock = CreateMutexA(NULL, FALSE, ChannelNames::SendLock)) == NULL) {
        Discard();
        return Refuse("the send lock could not be had");
    }
    m_view = static_cast<ChannelMessage*>(MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, sizeof(ChannelMessage)));
    if (m_view == nullptr) {
        Discard();
        return Refuse("the section could not be mapped");
    }
    m_request = CreateEventA(NULL, FALSE, FALSE, ChannelNames::RequestSignal);
    m_done = m_request != NULL ? CreateEventA(NULL, FALSE, FALSE, ChannelNames::DoneSignal) : NULL;
    if (m_done == NULL) {
        Discard();
        return Refuse("the signals could not be had");
    }
    if (!client) {
        m_running = true;
        m_listener = CreateThread(NULL, 0, &IpcHandler::Listen, this, 0, NULL);
        if (m_listener == NULL) {
            m_running = false;
            Discard();
            return Refuse("the listener could not be started");
        }
    }
    return true;
}

bool IpcHandler::Send(int kind, const char* text, int value)
{
    if (m_sendLock == NULL)
        return false;
    // An owner that ended mid-send left the slot to be written whole again.
    const DWORD locked = WaitForSingleObject(m_sendLock, kSendWait);
    if (locked != WAIT_OBJECT_0 && locked != WAIT_ABANDONED)
        return false;
    const bool written = Write(*m_view, kind, text ? text : "", value);
    bool answered = false;
    if (written) {
        // A receiver that answered the previous message too late left its
        // answer behind, which would otherwise stand for this message's.
        WaitForSingleObject(m_done, 0);
        SetEvent(m_request);
        answered = WaitForSingleObject(m_done, kSendWait) == WAIT_OBJECT_0;
    }
    ReleaseMutex(m_sendLock);
    return written && answered;
}

void IpcHandler::Close()
{
    if (m_listener != NULL) {
        m_running = false;
        WaitForSingleObject(m_listener, INFINITE);
        CloseHandle(m_listener);
        m_listener = NULL;
    }
    Discard();
}

void IpcHandler::Discard()
{
    for (HANDLE* handle : {&m_request, &m_done, &m_sendLock}) {
        if (*handle != NULL)
            CloseHandle(*handle);
        *handle = NULL;
    }
    if (m_view != nullptr)
        UnmapViewOfFile(m_view);
    m_view = nullptr;
    if (m_mapping != NULL)
        CloseHandle(m_mapping);
    m_mapping = NULL;
}

DWORD WINAPI IpcHandler::Listen(LPVOID handler)
{
    IpcHandler& self = *static_cast<IpcHandler*>(handler);
    while (self.m_running) {
        if (WaitForSingleObject(self.m_request, kListenerPoll) != WAIT_OBJECT_0)
            continue;
        // Handled from a copy, as a sender that gave up waiting writes the
        // next message into the slot while this one is still being handled;
        // a sender of another kind may leave the text unterminated.
        ChannelMessage message;
        std::memcpy(&message, self.m_view, sizeof message);
        message.text[kChannelTextLimit] = '\0';
        self.Handle(message);
        SetEvent(self.m_done);
    }
    return 0;
}
