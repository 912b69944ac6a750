#pragma once
// The MFC classes of the platform in one include: CObject, CString, the
// arrays, the maps, the file classes and the exceptions.
#include "platform/mfc/Array.h"
#include "platform/mfc/File.h"
#include "platform/mfc/InvalidArgException.h"
#include "platform/mfc/Map.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
