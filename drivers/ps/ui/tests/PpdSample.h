#pragma once
// The sample of real PPDs in the build tree, drawn on first use.
#include <string>
#include <vector>

struct TSamplePpd
{
    std::string uri;
    std::string path;
};

// Empty when the sample could not be drawn (the driver programs missing).
const std::vector<TSamplePpd>& SamplePpds();
