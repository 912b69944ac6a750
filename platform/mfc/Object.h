#pragma once
// CObject and POSITION of MFC. CObject carries no run-time class information
// or serialization here: the callers only need the common base with a virtual
// destructor, and the rule that objects of its classes are not copied.
#include "platform/win32/Types.h"

// An opaque place in a collection, as the iteration functions hand it out.
typedef struct __POSITION* POSITION;

class QVAPI CObject
{
public:
    virtual ~CObject();

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

protected:
    CObject() = default;
};
