// A built command run whole, its output thrown away.
#pragma once

#include <string>
#include <vector>

namespace bench {

// The status of `bin` run with `args`, its standard output sent to
// /dev/null: 0 when it ran and succeeded, -1 when it could not be started
// or did not exit.
int Run(const std::string& bin, const std::vector<std::string>& args);

}  // namespace bench
