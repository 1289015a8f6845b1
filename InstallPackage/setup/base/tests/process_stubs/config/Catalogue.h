#pragma once
// Stand-in of the product catalogue rows that the process look-up uses.
#include <string>

namespace SetUp {
std::string GetServerDir(int key);
std::string GetComponentName(int id);
} // namespace SetUp
