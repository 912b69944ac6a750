#pragma once
// The engine methods the spooler's host serves, one line each: the number on
// the wire is the line's place, so client and host of one build agree; new
// methods go at the end, so the numbers of the others stay. A
// method is served by its signature alone: arguments by value or const
// reference go in the request, pointers to them come back in the reply, a
// handle argument must be one the connection opened and a handle result
// becomes one. "Account" marks a method whose first argument names the
// caller; "Closes" one after which its handle is gone. Write carries its
// data as a block and is served by hand.
#include <string>
#include <type_traits>

#include "platform/spooler/SpoolerEngine.h"

#define QV_SPOOLER_METHODS(X)         \
    X(Open, kWireAccount)             \
    X(Close, kWireCloses)             \
    X(GetPrinterInfo, 0)              \
    X(SetPrinterInfo, 0)              \
    X(EnumPrinterInfo, kWireAccount)  \
    X(Add, kWireAccount)              \
    X(Delete, 0)                      \
    X(EnumPortInfo, kWireAccount)     \
    X(GetData, 0)                     \
    X(SetData, 0)                     \
    X(DeleteData, 0)                  \
    X(ControlPrinter, 0)              \
    X(AddMonitorInfo, kWireAccount)   \
    X(DeleteMonitorInfo, kWireAccount) \
    X(EnumMonitorInfo, kWireAccount)  \
    X(AddMonitorPort, kWireAccount)   \
    X(ConfigureMonitorPort, kWireAccount) \
    X(DeleteMonitorPort, kWireAccount) \
    X(AddMonitorPortEx, kWireAccount) \
    X(XcvCall, 0)                     \
    X(StartDoc, 0)                    \
    X(StartPage, 0)                   \
    X(EndPage, 0)                     \
    X(Write, kWireByHand)             \
    X(EndDoc, 0)                      \
    X(Abort, 0)                       \
    X(GetJobInfo, 0)                  \
    X(EnumJobInfo, 0)                 \
    X(SetJobControl, 0)               \
    X(GetDefault, kWireAccount)       \
    X(SetDefault, kWireAccount)       \
    X(GetDriverDirectory, kWireAccount) \
    X(AddDriverInfo, kWireAccount)    \
    X(GetDriverInfo, 0)               \
    X(EnumDriverInfo, kWireAccount)   \
    X(DeleteDriverInfo, kWireAccount) \
    X(GetProcessorDirectory, kWireAccount) \
    X(EnumPrintProcessorInfo, kWireAccount) \
    X(EnumDatatypeInfo, kWireAccount) \
    X(AddPrintProcessorInfo, kWireAccount) \
    X(DeletePrintProcessorInfo, kWireAccount) \
    X(EnumFormInfo, 0)                \
    X(GetFormInfo, 0)                 \
    X(AddFormInfo, 0)                 \
    X(DeleteFormInfo, 0)

enum : unsigned { kWireAccount = 1, kWireCloses = 2, kWireByHand = 4 };

enum QvSpoolerMethod : WORD {
#define QV_METHOD_ID(name, flags) kWire##name,
    QV_SPOOLER_METHODS(QV_METHOD_ID)
#undef QV_METHOD_ID
    kWireMethods
};

// What one argument type of an engine method is on the wire.
template <class P>
using QvWireValue = std::remove_cv_t<std::remove_reference_t<std::remove_pointer_t<P>>>;
template <class P>
constexpr bool kQvWireOut = std::is_pointer_v<P> && !std::is_const_v<std::remove_pointer_t<P>>;
template <class P>
constexpr bool kQvWireHandle = std::is_same_v<QvWireValue<P>, QvSpoolHandle>;
