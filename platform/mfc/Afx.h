#pragma once
// The MFC classes of the platform in one include: CObject, CString, the
// arrays, the maps and the file classes.
#include "platform/mfc/Array.h"
#include "platform/mfc/File.h"
#include "platform/mfc/Map.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
