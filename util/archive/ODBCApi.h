#pragma once
// The driver manager's API (unixODBC) over the platform's Windows types:
// its headers bring types of their own for programs without windows.h, which
// the platform already has, so only the few it lacks are given here. SQLWCHAR
// is then the platform's WCHAR, the UTF-16 unit the wide entry points take.
#include "platform/win32/Types.h"

#define ALREADY_HAVE_WINDOWS_TYPE
#ifndef FAR
#define FAR
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#define SQL_API
typedef signed char SCHAR;
typedef SCHAR SQLSCHAR;
typedef int SDWORD;
typedef unsigned int UDWORD;
typedef signed short int SWORD;
typedef unsigned short int UWORD;
typedef signed long SLONG;
typedef signed short SSHORT;
typedef double SDOUBLE;
typedef double LDOUBLE;
typedef float SFLOAT;
typedef void* PTR;
typedef signed short RETCODE;
typedef void* SQLHWND;

#include <sql.h>
#include <sqlext.h>
