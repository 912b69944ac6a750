// CObject of MFC: the destructor is defined here so that the class's type
// information lives once, in the platform library.
#include "platform/mfc/Object.h"

CObject::~CObject() = default;
