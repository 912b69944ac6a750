// One source for the three session libraries: built once for each product
// with QV_WTS_PRODUCT naming it, each build exports that product's functions
// under its prefix and nothing else, and answers through the platform.
#include "platform/wts/internal/WtsService.h"

#define QV_WTS_EXPORT extern "C" __attribute__((visibility("default")))
#define QV_WTS_CAT2(a, b) a##b
#define QV_WTS_CAT(a, b) QV_WTS_CAT2(a, b)
#define QV_WTS_UNPAREN(...) __VA_ARGS__
#define QV_WTS_FORWARD(ret, name, params, args)                      \
    QV_WTS_EXPORT ret WINAPI QV_WTS_CAT(QV_WTS_PREFIX, name) params \
    {                                                                 \
        return QvWts##name(QV_WTS_PRODUCT, QV_WTS_UNPAREN args);      \
    }
#define QV_WTS_NONE(ret, name, params, args)

#if QV_WTS_BUILD == 1
#define QV_WTS_PRODUCT QvWtsMicrosoft
#define QV_WTS_PREFIX WTS
#define QV_WTS_ALL QV_WTS_FORWARD
#define QV_WTS_SERVER QV_WTS_FORWARD
#define QV_WTS_CITRIX QV_WTS_NONE
#elif QV_WTS_BUILD == 2
#define QV_WTS_PRODUCT QvWtsCitrix
#define QV_WTS_PREFIX WF
#define QV_WTS_ALL QV_WTS_FORWARD
#define QV_WTS_SERVER QV_WTS_FORWARD
#define QV_WTS_CITRIX QV_WTS_FORWARD
#elif QV_WTS_BUILD == 3
#define QV_WTS_PRODUCT QvWtsVmware
#define QV_WTS_PREFIX VDP_
#define QV_WTS_ALL QV_WTS_FORWARD
#define QV_WTS_SERVER QV_WTS_NONE
#define QV_WTS_CITRIX QV_WTS_NONE
#else
#error "QV_WTS_BUILD names the product: 1 Microsoft, 2 Citrix, 3 VMware"
#endif

#include "platform/wts/WtsFunctions.def"
