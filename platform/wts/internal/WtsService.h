#pragma once
// What the three session libraries stand on: every function of
// WtsFunctions.def, taking first the product whose library was called, as
// the platform exports it. Only the stand-in libraries (library/) call these.
#include "platform/wts/WtsApi.h"

enum QvWtsProduct { QvWtsMicrosoft, QvWtsCitrix, QvWtsVmware };

#define QV_WTS_WITH_PRODUCT(...) (QvWtsProduct product, __VA_ARGS__)
#define QV_WTS_SERVICE(ret, name, params, args) QVAPI ret QvWts##name QV_WTS_WITH_PRODUCT params;
#define QV_WTS_ALL QV_WTS_SERVICE
#define QV_WTS_SERVER QV_WTS_SERVICE
#define QV_WTS_CITRIX QV_WTS_SERVICE
#include "platform/wts/WtsFunctions.def"
#undef QV_WTS_ALL
#undef QV_WTS_SERVER
#undef QV_WTS_CITRIX
#undef QV_WTS_SERVICE
