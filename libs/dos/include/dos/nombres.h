// File names matched without regard to letter case, as DOS matched them.
// Needs no terminal: the record-file library and the tools use it alone.
#pragma once

#include <string>

namespace dos {

// The name of an existing file that matches `name` without regard to letter
// case (the exact name first), or `name` itself when none exists.
std::string resolve_filename(const std::string& name);
bool file_exists(const std::string& name);  // case-insensitive

}  // namespace dos
