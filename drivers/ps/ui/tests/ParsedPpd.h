/*
 * Writes PPD text into a temporary directory, has the driver parse that file, and looks up
 * features and their options by name.
 */
#pragma once
// A PPD of a test's own text, parsed by the driver and deleted at the end.
#include "ui/PpdObj.h"

#include "testing/HostTempDir.h"

#include "platform/win32/Utf16.h"

#include <cstring>
#include <string>

class ParsedPpd
{
public:
    explicit ParsedPpd(const std::string& text, const std::string& name = "test.ppd")
        : m_path(m_dir.Write(name, text)), m_ppd(PPDOBJ_Create(QvUtf16(m_path).c_str()))
    {
    }
    ~ParsedPpd() { PPDOBJ_Delete(m_ppd); }
    ParsedPpd(const ParsedPpd&) = delete;
    ParsedPpd& operator=(const ParsedPpd&) = delete;

    PPDOBJ* operator->() const { return m_ppd; }
    PPDOBJ* Get() const { return m_ppd; }
    const std::string& Path() const { return m_path; }

    UIGROUP* Feature(const char* name) const
    {
        return m_ppd ? (UIGROUP*)LISTOBJ_Find((LISTOBJ*)m_ppd->features, name) : nullptr;
    }
    // The cast to T is unchecked, so the caller must name the options' real type; a null PPD or
    // unknown feature gives null.
    template <class T = UIOPTION> T* Option(const char* feature, const char* name) const
    {
        UIGROUP* group = Feature(feature);
        return group ? (T*)LISTOBJ_Find((LISTOBJ*)group->options, name) : nullptr;
    }

private:
    // Members initialize in this order: the directory, the file written into it, then the parse
    // that reads it.
    HostTempDir m_dir;
    std::string m_path;
    PPDOBJ* m_ppd;
};

inline std::string Text(LPCSTR text) { return text ? text : "(null)"; }
