#pragma once
// The openssl command-line tool as the reference of the cipher and digest
// tests: started without a shell, on fixed arguments.
#include <string>
#include <vector>

// Runs openssl with the arguments, each "{in}" replaced by the path of a host
// temporary file holding the input; returns what it wrote to standard output,
// or fails the test when it cannot be run or exits non-zero.
std::string RunOpenSsl(const std::vector<std::string>& arguments, const std::string& input);

std::string ToHex(const std::string& bytes);
std::string FromHex(const std::string& hex);
