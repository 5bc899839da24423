// The pickers' first names: 300 male and 300 female, in capitals, sorted.
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& MaleNames();
const std::vector<std::string>& FemaleNames();
