// File names matched without regard to letter case.
#include "dos/nombres.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace dos {

std::string resolve_filename(const std::string& name) {
  struct stat st;
  // An exact match wins even when other spellings exist. An empty name comes back unchanged.
  if (name.empty() || ::stat(name.c_str(), &st) == 0) return name;
  auto slash = name.rfind('/');
  // The directory keeps its slash, so a found entry can be appended directly. Only the last
  // component is matched without regard to case.
  std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return name;
  std::string found = name;
  // With several spellings on disk, the first that readdir yields wins, in no set order.
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, base.c_str()) == 0) {
      found = slash == std::string::npos ? std::string(e->d_name) : dir + e->d_name;
      break;
    }
  }
  ::closedir(d);  // only read: its close loses nothing
  return found;
}

bool file_exists(const std::string& name) {
  struct stat st;
  return ::stat(resolve_filename(name).c_str(), &st) == 0;
}

}  // namespace dos
