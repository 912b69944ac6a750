#pragma once
// CArray and the typed arrays of MFC (CStringArray, CPtrArray, CDWordArray,
// CByteArray, CWordArray, CUIntArray). The elements are real C++ objects,
// default-constructed (zero for plain values) when the array grows and
// destroyed when it shrinks. The growBy argument of SetSize is accepted for
// MFC's callers, but the growth of the storage is the standard library's.
// Indexes outside the array are programming errors and assert, as in MFC.
#include <cassert>
#include <utility>
#include <vector>

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"

template<class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject
{
public:
    CArray() = default;
    // Beyond MFC: a record holding an array can be moved, so a list of such
    // records grows without copying every element of every record. The
    // source is left empty.
    CArray(CArray&& other) noexcept : m_items(std::move(other.m_items)) { other.m_items.clear(); }

    INT_PTR GetSize() const { return (INT_PTR)m_items.size(); }
    INT_PTR GetCount() const { return (INT_PTR)m_items.size(); }
    INT_PTR GetUpperBound() const { return (INT_PTR)m_items.size() - 1; }
    BOOL IsEmpty() const { return m_items.empty(); }

    void SetSize(INT_PTR newSize, INT_PTR growBy = -1)
    {
        assert(newSize >= 0);
        if (newSize == 0)
            std::vector<TYPE>().swap(m_items);
        else
            m_items.resize((size_t)newSize);
    }

    void RemoveAll() { SetSize(0); }
    void FreeExtra() { m_items.shrink_to_fit(); }

    const TYPE& GetAt(INT_PTR index) const { return m_items[Checked(index)]; }
    TYPE& GetAt(INT_PTR index) { return m_items[Checked(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE newElement) { m_items[Checked(index)] = newElement; }
    TYPE& ElementAt(INT_PTR index) { return m_items[Checked(index)]; }
    const TYPE& ElementAt(INT_PTR index) const { return m_items[Checked(index)]; }
    const TYPE& operator[](INT_PTR index) const { return m_items[Checked(index)]; }
    TYPE& operator[](INT_PTR index) { return m_items[Checked(index)]; }

    const TYPE* GetData() const { return m_items.empty() ? nullptr : m_items.data(); }
    TYPE* GetData() { return m_items.empty() ? nullptr : m_items.data(); }

    void SetAtGrow(INT_PTR index, ARG_TYPE newElement)
    {
        assert(index >= 0);
        if ((size_t)index >= m_items.size()) {
            // Copied first: newElement may be an element that the growth moves.
            TYPE element(newElement);
            m_items.resize((size_t)index + 1);
            m_items[(size_t)index] = std::move(element);
        } else {
            m_items[(size_t)index] = newElement;
        }
    }

    INT_PTR Add(ARG_TYPE newElement)
    {
        m_items.push_back(newElement);
        return GetUpperBound();
    }

    INT_PTR Append(const CArray& source)
    {
        const INT_PTR oldSize = GetSize();
        if (&source == this) {
            std::vector<TYPE> copy(m_items);
            m_items.insert(m_items.end(), copy.begin(), copy.end());
        } else {
            m_items.insert(m_items.end(), source.m_items.begin(), source.m_items.end());
        }
        return oldSize;
    }

    void Copy(const CArray& source)
    {
        if (&source != this)
            m_items = source.m_items;
    }

    // An index past the end first grows the array with default elements.
    void InsertAt(INT_PTR index, ARG_TYPE newElement, INT_PTR count = 1)
    {
        assert(index >= 0 && count >= 0);
        if (count <= 0)
            return;
        TYPE element(newElement);
        if ((size_t)index >= m_items.size()) {
            m_items.resize((size_t)index);
            m_items.insert(m_items.end(), (size_t)count, element);
        } else {
            m_items.insert(m_items.begin() + index, (size_t)count, element);
        }
    }

    void InsertAt(INT_PTR startIndex, CArray* newArray)
    {
        assert(newArray != nullptr && startIndex >= 0);
        if (newArray->IsEmpty())
            return;
        std::vector<TYPE> inserted(newArray->m_items);
        if ((size_t)startIndex > m_items.size())
            m_items.resize((size_t)startIndex);
        m_items.insert(m_items.begin() + startIndex, inserted.begin(), inserted.end());
    }

    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        assert(index >= 0 && count >= 0 && (size_t)(index + count) <= m_items.size());
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }

private:
    size_t Checked(INT_PTR index) const
    {
        assert(index >= 0 && (size_t)index < m_items.size());
        return (size_t)index;
    }

    std::vector<TYPE> m_items;
};

class CStringArray : public CArray<CString, const CString&>
{
};

class CPtrArray : public CArray<void*, void*>
{
};

class CDWordArray : public CArray<DWORD, DWORD>
{
};

class CByteArray : public CArray<BYTE, BYTE>
{
};

class CWordArray : public CArray<WORD, WORD>
{
};

class CUIntArray : public CArray<UINT, UINT>
{
};
