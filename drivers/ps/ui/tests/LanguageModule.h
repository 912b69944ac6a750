#pragma once
// The package's module attached as this program's core without a printer,
// for the cases that need only the language resource module it loads
// (GetLangResModule); detached and freed at the case's end.
#include <gtest/gtest.h>

#include "platform/win32/LastError.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"

class LanguageModuleCase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        m_module = m_package.Load();
        ASSERT_NE(nullptr, m_module) << GetLastError();
        ASSERT_TRUE(DrvProcessAttach(m_module));
        m_attached = true;
        ASSERT_NE(nullptr, GetLangResModule());
    }
    void TearDown() override
    {
        if (m_attached)
            DrvProcessDetach();
        if (m_module)
            m_package.Unload(m_module);
    }

private:
    DriverPackage m_package{"KQDRVPB.PPD", "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Pictures\"\n"};
    HMODULE m_module = nullptr;
    bool m_attached = false;
};
