#include "FaxCoverPage.h"

void ComposeFaxCoverPage(HDC, UiData*, DWORD) {}
