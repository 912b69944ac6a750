#pragma once
// The driver list built from the driver package's INF files: every model an
// INF offers, with its manufacturer, streams, driver names, INF files and
// paths per platform, written into an IniFile in the driver list's grammar
// so that the driver list's lookups serve both sources.
#include "base/IniFile.h"
#include "base/ModelEntries.h"
#include "base/ModelEntry.h"
#include "base/PathObject.h"
#include "base/SortedList.h"
#include "base/StdStr.h"

typedef SortedList<PathObject> InfPathList;

// The models of the INF files directly in the three folders; an empty
// folder name is skipped.
void CollectModelsFromInfs(const CStdStr& directory9x, const CStdStr& directoryNt, const CStdStr& directory2k,
                           const CStdStr& modelListFile, IniFile& target);
// The models of every INF file of the tree; links are not walked into.
void CollectModelsFromInfTree(const CStdStr& directory, const CStdStr& modelListFile, IniFile& target);
// The model-list file (none when the name is empty or the file missing)
// read into the target, its listed models checked against the INF files,
// then every model of the INF files added.
void MergeInfModels(const InfPathList& infPaths, const CStdStr& modelListFile, IniFile& target);

// Adds the INF's models to the entries or extends those already there; an
// INF of no known platform or without manufacturers adds nothing.
void ReadInfModels(const PathObject& inf, ModelEntries& entries);
void ReadStreamInfo(ModelEntry& entry, IniSection& information, const CStdStr& modelName, const PathObject& inf,
                    const CStdStr& platform);

void CheckListedModels(IniFile& target, const InfPathList& infPaths);
void CheckModelInfs(IniSection& model, const InfPathList& infPaths);
// The INF of the name, preferring one in the language's folder and in the
// platform's folder; false when none has the name.
bool FindInfFile(const InfPathList& infPaths, const CStdStr& infName, const CStdStr& platform, PathObject& found);
void AddModelToList(IniFile& target, const ModelEntry& entry, int index, int& newManufacturers);

// The first entry of the name and, when one is given, the manufacturer.
ModelEntry* FindModelEntry(const ModelEntries& entries, const CStdStr& name, const CStdStr& manufacturer);
