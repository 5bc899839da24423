// Files written whole or not at all.
#pragma once

#include <functional>
#include <string>

namespace Pattern {

// Lets Fill write a temporary file beside File (by its path), then puts it
// in File's place; on any failure File stays as it was and the temporary
// goes. Throws Exception naming File.
void WriteWholeVia(const std::string& File, const std::function<void(const std::string& TempPath)>& Fill);

}  // namespace Pattern
