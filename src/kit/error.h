// The fatal report of a failed record file operation (error.cpp).
#pragma once

// Reports the error code where the cursor stands and ends the program with
// the code as its exit status.
[[noreturn]] void Error(int code);
