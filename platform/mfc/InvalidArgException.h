#pragma once
// CInvalidArgException of MFC and the function that throws it. As with the
// other exceptions, it is thrown as a pointer and released with Delete().
#include "platform/mfc/File.h"

class QVAPI CInvalidArgException : public CException
{
public:
    CInvalidArgException() = default;
    ~CInvalidArgException() override;
};

[[noreturn]] QVAPI void AfxThrowInvalidArgException();
