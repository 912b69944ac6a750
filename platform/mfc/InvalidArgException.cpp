// CInvalidArgException of MFC; see InvalidArgException.h.
#include "platform/mfc/InvalidArgException.h"

CInvalidArgException::~CInvalidArgException() = default;

void AfxThrowInvalidArgException()
{
    throw new CInvalidArgException();
}
