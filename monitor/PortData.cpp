#include "PortData.h"

#include "MonitorWideText.h"

CPortData::CPortData(LPCWSTR portName) : m_portName(MonitorText::FromWide(portName, MaxPortNameLength))
{
}
