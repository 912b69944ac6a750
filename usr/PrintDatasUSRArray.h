#pragma once
// The agent's jobs in the order their connections were accepted; routing
// takes them from the front. The lock is an atomic counter with an auto-reset
// event, so that a nested message loop on the same thread never blocks on it
// while no other thread holds it.
#include <atomic>
#include <vector>

#include "PrintDatasUSR.h"
#include "platform/win32/Handle.h"

class CPrintDatasUSRArray
{
public:
    CPrintDatasUSRArray();
    ~CPrintDatasUSRArray();
    CPrintDatasUSRArray(const CPrintDatasUSRArray&) = delete;
    CPrintDatasUSRArray& operator=(const CPrintDatasUSRArray&) = delete;

    void Add(const CPrintDatasUSR& record);
    // The first record of that socket, or nullptr; valid until the list changes.
    CPrintDatasUSR* Find(SOCKET socket);
    int GetCount();
    // A copy of the record at that index; FALSE past the end.
    BOOL GetAt(int index, CPrintDatasUSR& record);
    // Takes the first record out; FALSE when the list is empty.
    BOOL TakeFirst(CPrintDatasUSR& record) { return TakeAt(0, record); }
    // Takes the record at that index out; FALSE past the end.
    BOOL TakeAt(int index, CPrintDatasUSR& record);
    // Removes the record of that socket, found as Find finds it.
    void Remove(const CPrintDatasUSR* record);
    void Dump();

private:
    void Lock();
    void Unlock();

    std::vector<CPrintDatasUSR> m_records;
    std::atomic<long> m_lockCount{0};
    HANDLE m_lockEvent = NULL;
};
