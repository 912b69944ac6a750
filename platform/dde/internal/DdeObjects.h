#pragma once
// The process's DDEML objects, shared by the client and the server side of
// the stand-in: instances, string and data handles and conversations, all
// under one lock. Handles are numbers from one counter, so a handle of one
// kind is never a valid handle of another.
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dde/Ddeml.h"

struct TQvDdeConversation {
    DWORD instance = 0;
    int socket = -1;
    bool server = false;
    std::string topic;
    ULONGLONG nextTransaction = 1;

    TQvDdeConversation() = default;
    TQvDdeConversation(const TQvDdeConversation&) = delete;
    TQvDdeConversation& operator=(const TQvDdeConversation&) = delete;
    ~TQvDdeConversation()
    {
        if (socket >= 0)
            ::close(socket);
    }
};

struct TQvDdeListener {
    std::string service;
    std::string fileName;
    int socket = -1;
};

struct TQvDdeInstance {
    PFNCALLBACK callback = nullptr;
    DWORD flags = 0;
    UINT lastError = DMLERR_NO_ERROR;
    std::thread::id owner;
    // The string handles the instance holds, each with its count.
    std::map<UINT_PTR, size_t> strings;
    // The server side, from the first registration on.
    std::vector<TQvDdeListener> listeners;
    // Sockets of withdrawn services, closed by the server thread.
    std::vector<int> retired;
    int folder = -1;
    int wake = -1;
    bool stopping = false;
    std::thread server;
};

std::mutex& QvDdeLock();
// The instance of that id, or null; the caller holds the lock.
TQvDdeInstance* QvDdeInstance(DWORD id);
// Sets the error on the instance, or on the calling thread's instances when
// the id names none; the caller holds the lock.
void QvDdeFail(DWORD id, UINT error);
// A new handle number; the caller holds the lock.
UINT_PTR QvDdeNewHandle();

// String handles; the caller holds the lock. QvDdeText is empty for the null
// or an unknown handle.
HSZ QvDdeAddString(TQvDdeInstance& instance, const std::string& text);
bool QvDdeReleaseString(TQvDdeInstance& instance, HSZ hsz);
bool QvDdeStringKnown(HSZ hsz);
std::string QvDdeText(HSZ hsz);

// A data handle of the instance holding the bytes; the caller holds the lock.
HDDEDATA QvDdeAddData(DWORD instance, std::vector<BYTE> bytes, UINT format);
void QvDdeFreeData(HDDEDATA data);

// Conversations; the caller holds the lock.
HCONV QvDdeAddConversation(std::shared_ptr<TQvDdeConversation> conversation);
std::shared_ptr<TQvDdeConversation> QvDdeConversation(HCONV conversation);
void QvDdeRemoveConversation(HCONV conversation);
// Takes out every conversation of the instance, to be closed by the caller.
std::vector<std::shared_ptr<TQvDdeConversation>> QvDdeTakeConversations(DWORD instance);

// Ends the server side of the instance: its thread, its services and their
// socket files. Called without the lock, by DdeUninitialize.
void QvDdeStopServer(TQvDdeInstance& instance);
