#pragma once
// Lists kept in the order of a comparison that can refuse duplicates: the
// installer's sets of names, paths and computers.
#include <list>

#include "StdStr.h"

template <typename T>
class SortedList : public std::list<T>
{
public:
    enum
    {
        // An element equal to one already held is refused.
        UNIQUE = 1,
        // Text lists compare byte by byte instead of ignoring case.
        CASE_SENSITIVE = 0x10,
    };

    explicit SortedList(int flags = UNIQUE) : m_flags(flags) {}
    virtual ~SortedList() = default;

    // 0 when equal, -1 when `a` orders before `b`, 1 otherwise.
    virtual int Compare(const T& a, const T& b) const { return a == b ? 0 : (a < b ? -1 : 1); }

    // Before the first element not smaller than the value; equal values of a
    // list that is not unique go before the first of theirs.
    bool Insert(const T& value)
    {
        auto at = this->begin();
        int order = 1;
        for (; at != this->end(); ++at) {
            order = Compare(value, *at);
            if (order <= 0)
                break;
        }
        if (at != this->end() && order == 0 && (m_flags & UNIQUE))
            return false;
        this->insert(at, value);
        return true;
    }

    bool Contains(const T& value) const
    {
        for (const T& element : *this) {
            const int order = Compare(value, element);
            if (order == 0)
                return true;
            if (order < 0)
                return false;
        }
        return false;
    }

    // Takes out the first equal element; the walk stops at the first
    // greater one, as the order allows.
    bool Remove(const T& value)
    {
        for (auto at = this->begin(); at != this->end(); ++at) {
            const int order = Compare(value, *at);
            if (order == 0) {
                this->erase(at);
                return true;
            }
            if (order < 0)
                return false;
        }
        return false;
    }

    int GetFlags() const { return m_flags; }

protected:
    int m_flags;
};

// The installer's list of names: unique and blind to letter case unless the
// flags say otherwise.
class CStdStringList : public SortedList<CStdStr>
{
public:
    explicit CStdStringList(int flags = UNIQUE) : SortedList<CStdStr>(flags) {}

    int Compare(const CStdStr& a, const CStdStr& b) const override
    {
        const int order = (m_flags & CASE_SENSITIVE) ? a.Compare(b.c_str()) : a.CompareNoCase(b.c_str());
        return order == 0 ? 0 : (order < 0 ? -1 : 1);
    }
};
