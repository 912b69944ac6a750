#pragma once
// One attribute of a node of the logging configuration's XML reader.
#include "logging/LogXmlWriteOptions.h"
#include "platform/mfc/String.h"

class CLogXmlNode;

class CLogXmlAttr
{
public:
    CLogXmlAttr(LPCTSTR name, LPCTSTR value) : m_name(name), m_value(value) {}

    const CString& GetName() const { return m_name; }
    const CString& GetValue() const { return m_value; }
    void SetName(LPCTSTR name) { m_name = name; }
    void SetValue(LPCTSTR value) { m_value = value; }
    CLogXmlNode* GetParent() const { return m_parent; }

    // name="value" and one blank; without options the value stands as it is.
    CString GetXml(const CLogXmlWriteOptions* options) const;

private:
    friend class CLogXmlNode;

    CString m_name;
    CString m_value;
    CLogXmlNode* m_parent = nullptr;
};
