#pragma once
// The installer's driver list: which printer models exist under which
// manufacturer, the driver streams each offers and, per stream, the driver
// name and the INF file with variants per platform and install language.
// One process-wide list, read from the hand-written file or built from the
// INF files of the media; every lookup that finds nothing gives an empty
// text or false.
#include <vector>

#include "base/IniFile.h"
#include "base/OSInfo.h"
#include "base/StdStr.h"

namespace DriversIni {

// The process-wide list; the INF model reader fills it in place.
IniFile& GetList();
// Empties the list and the known-driver names: for a process whose media
// changed under it, as each test case's does.
void Reset();

// Adds the file's content to the list; false, logged, when it cannot be read.
bool Initialize(const CStdStr& path);

// "95", "NT" or "2K".
CStdStr GetPlatformCode(const OSInfo& platform);

// The values of the section "Manufacturer", or "Printer" alone without it.
void GetManufacturers(std::vector<CStdStr>& manufacturers);
// The models of every manufacturer, or of the one named, in manufacturer
// order and then in file order.
void ListModels(std::vector<CStdStr>& models, const CStdStr& manufacturer);
bool IsScanner(const CStdStr& model);

// The first of the key's language and platform variants that the model's
// section holds: key.language.platform, key.platform, key.language, key.
CStdStr LookupOsValue(const CStdStr& model, const CStdStr& key, const OSInfo& platform);
CStdStr GetOsValue(const CStdStr& model, const CStdStr& key);

bool IsStreamSupported(const CStdStr& model, const CStdStr& stream, const OSInfo& platform);
// The streams of the model's "Streams" that the platform is offered, in
// the order written; true when the model has the key at all.
bool GetSupportedStreams(const CStdStr& model, std::vector<CStdStr>& streams, const OSInfo& platform);
CStdStr GetDefaultDriver(const CStdStr& model);

CStdStr GetStreamName(const IniSection& model, const CStdStr& stream);
// The stream's key with the suffix for the platform, else the one for
// every other platform; a key that is present wins even when empty.
CStdStr LookupStreamKey(const IniSection& model, const CStdStr& stream, const CStdStr& platformCode,
                        const CStdStr& suffix);

// The out texts are emptied first; an empty stream is the model's default.
bool GetInfNameForOs(const CStdStr& model, const CStdStr& stream, CStdStr& infName, const OSInfo& platform);
bool GetInfName(const CStdStr& model, const CStdStr& stream, CStdStr& infName);
bool GetInfPath(const CStdStr& model, const CStdStr& stream, CStdStr& infPath, const OSInfo& platform);
// Driver names have no platform or language variants.
bool GetDriverName(const CStdStr& model, const CStdStr& stream, CStdStr& driverName);

// Whether any stream of any model, offered or not, has this driver name.
// The names are gathered once, the first time the list has any.
bool IsKnownDriver(const CStdStr& driverName);

} // namespace DriversIni
