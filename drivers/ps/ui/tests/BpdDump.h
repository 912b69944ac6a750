#pragma once
// What a test reads of a parsed or loaded PPD, one item a line, in the form
// the independent walker (data/bpd_walk.py) prints for a binary PPD file.
#include <string>
#include <vector>

#include "ui/PpdObj.h"

// Every item of a loaded PPD: header, tables, font directory, features,
// options and extension data.
std::vector<std::string> LoadedPpdLines(const PPDOBJ* ppd);
// The features with their options and extension data, without what packing
// changes (geometry, page-region marks, the InstFontSimm default): the same
// for a parse whose features were sorted and for the loaded PPD made of it.
std::vector<std::string> FeatureLines(const PPDOBJ* ppd, bool loaded);
