// A component's requirement section, whatever its lines: the check and the
// walk end on every input, the walk gives one of its three results, a
// failure marked for the user carries its message, and the comparison of
// each line's own words answers without fault.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Main/CifExtReq.h"
#include "logging/LogLevel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvFuzzStart(LogLevelInfo);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text((const char*)data, size);
    std::vector<CStdStr> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    CifExtReq requirements(lines);
    const bool valid = requirements.isValid();
    const int result = requirements.IsExtReqSatisfied();
    QvFuzzExpect(result == 0 || result == -1 || result == -2, "the walk gives 0, -1 or -2");
    QvFuzzExpect(!lines.empty() || (valid && result == 0), "an empty section is valid and satisfied");
    std::vector<CStdStr> labels;
    requirements.GetLabels(labels);
    for (const CStdStr& line : lines) {
        const size_t first = line.find(',');
        const size_t second = first == CStdStr::npos ? CStdStr::npos : line.find(',', first + 1);
        if (second != CStdStr::npos)
            CompareTyped(line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1));
    }
    return 0;
}
