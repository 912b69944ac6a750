#pragma once
// CMap and the typed maps of MFC (CMapStringToString, CMapStringToPtr,
// CMapPtrToPtr) over a hash table. Keys are compared exactly (string keys with
// case), as MFC does; keys hash through std::hash. Iteration visits each pair
// once in no particular order. As in MFC, the POSITION that GetNextAssoc hands
// back already names the next pair, so the pair just returned may be removed
// during an iteration; adding pairs during one is not supported.
#include <cassert>
#include <unordered_map>

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"

template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject
{
public:
    CMap() = default;

    INT_PTR GetCount() const { return (INT_PTR)m_pairs.size(); }
    INT_PTR GetSize() const { return (INT_PTR)m_pairs.size(); }
    BOOL IsEmpty() const { return m_pairs.empty(); }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        auto found = m_pairs.find(key);
        if (found == m_pairs.end())
            return FALSE;
        rValue = found->second;
        return TRUE;
    }

    // Inserts a default value when the key is new.
    VALUE& operator[](ARG_KEY key) { return m_pairs[key]; }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { m_pairs[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key) { return m_pairs.erase(key) != 0; }
    void RemoveAll() { m_pairs.clear(); }

    POSITION GetStartPosition() const { return m_pairs.empty() ? nullptr : ToPosition(*m_pairs.begin()); }

    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        assert(rNextPosition != nullptr);
        const Pair* pair = reinterpret_cast<const Pair*>(rNextPosition);
        auto at = m_pairs.find(pair->first);
        assert(at != m_pairs.end() && &*at == pair);
        rKey = at->first;
        rValue = at->second;
        ++at;
        rNextPosition = at == m_pairs.end() ? nullptr : ToPosition(*at);
    }

private:
    typedef typename std::unordered_map<KEY, VALUE>::value_type Pair;

    static POSITION ToPosition(const Pair& pair) { return reinterpret_cast<POSITION>(const_cast<Pair*>(&pair)); }

    std::unordered_map<KEY, VALUE> m_pairs;
};

class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR>
{
};

class CMapStringToPtr : public CMap<CString, LPCTSTR, void*, void*>
{
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*>
{
};
