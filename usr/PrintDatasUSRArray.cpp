/*
 * Keeps the agent's job records in arrival order behind a counting lock. Records are handed out as
 * copies that share their job file with the original, except by Find, which gives a pointer into
 * the list. The lock is not recursive, so no method here calls another locking one while it holds
 * it.
 */
#include "PrintDatasUSRArray.h"

#include "logging/LogFactory.h"
#include "logging/LogIf.h"
#include "logging/LogSafeText.h"
#include "platform/win32/Event.h"
#include "platform/win32/Sync.h"

namespace {
CLogger& Log() { static CLogger& logger = CLogFactory::Get().GetLogger("qorlog.Quorvane.QuorvaneUsr.PPBackProcess"); return logger; }
}

CPrintDatasUSRArray::CPrintDatasUSRArray() : m_lockEvent(CreateEventA(NULL, FALSE, FALSE, NULL)) {}

CPrintDatasUSRArray::~CPrintDatasUSRArray()
{
    // The file is shared, so this closes it for copies still held elsewhere too.
    for (CPrintDatasUSR& record : m_records)
        record.CloseSpoolFile();
    if (m_lockEvent)
        CloseHandle(m_lockEvent);
}

void CPrintDatasUSRArray::Lock()
{
    // The first to raise the count from 0 enters at once; a later one sleeps until an Unlock sets
    // the event.
    if (m_lockCount.fetch_add(1) != 0)
        WaitForSingleObject(m_lockEvent, INFINITE);
}

void CPrintDatasUSRArray::Unlock()
{
    // With one holder and one waiter the old count is 2, so the event is set and, being
    // auto-reset, wakes a single waiter.
    if (m_lockCount.fetch_sub(1) > 1)
        SetEvent(m_lockEvent);
}

void CPrintDatasUSRArray::Add(const CPrintDatasUSR& record)
{
    Lock();
    m_records.push_back(record);
    Unlock();
}

CPrintDatasUSR* CPrintDatasUSRArray::Find(SOCKET socket)
{
    for (size_t i = 0; i < (size_t)GetCount(); ++i) {
        if (m_records[i].socketId == socket)
            return &m_records[i];
    }
    return nullptr;
}

int CPrintDatasUSRArray::GetCount()
{
    Lock();
    const int count = (int)m_records.size();
    Unlock();
    return count;
}

BOOL CPrintDatasUSRArray::GetAt(int index, CPrintDatasUSR& record)
{
    Lock();
    const BOOL found = index >= 0 && (size_t)index < m_records.size();
    if (found)
        record = m_records[index];
    Unlock();
    return found;
}

BOOL CPrintDatasUSRArray::TakeAt(int index, CPrintDatasUSR& record)
{
    Lock();
    const BOOL taken = index >= 0 && (size_t)index < m_records.size();
    if (taken) {
        // Copied before the erase, so the caller's record keeps the shared file open.
        record = m_records[index];
        m_records.erase(m_records.begin() + index);
    }
    Unlock();
    return taken;
}

void CPrintDatasUSRArray::Remove(const CPrintDatasUSR* record)
{
    Lock();
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        // Compared by address: a copy of a record matches nothing and the list stays as it is.
        if (&*it == record) {
            m_records.erase(it);
            break;
        }
    }
    Unlock();
}

void CPrintDatasUSRArray::Dump()
{
    for (size_t i = 0; i < (size_t)GetCount(); ++i) {
        const CPrintDatasUSR& r = m_records[i];
        QV_LOG(Log(), LogLevelDebug, "socketId:%d, Ready:%d, spoolFileName:%s, DocName:%s, PrinterName:%s, UserName:%s",
               (int)r.socketId, (int)r.Ready, (LPCTSTR)r.spoolFileName, (LPCTSTR)LogSafeText(r.Header.DocName), r.Header.PrinterName,
               r.Header.UserName);
    }
}
