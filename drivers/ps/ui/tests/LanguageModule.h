#pragma once
// The package's module attached as this program's core without a printer,
// for the cases that need only the language resource module it loads
// (GetLangResModule); detached and freed at the case's end.
#include <gtest/gtest.h>

#include "AttachedPackage.h"
#include "testing/DriverPackage.h"
#include "ui/ModuleInit.h"

class LanguageModuleCase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_package.Installed()) << m_package.Error();
        ASSERT_NO_FATAL_FAILURE(m_attached.AttachModule(m_package));
        ASSERT_NE(nullptr, GetLangResModule());
    }
    void TearDown() override { m_attached.Release(); }

private:
    DriverPackage m_package{"KQDRVPB.PPD", "*PPD-Adobe: \"4.3\"\n*NickName: \"Hallvik Pictures\"\n"};
    AttachedPackage m_attached;
};
