// The fatal report of a failed record file operation (error.cpp).
#pragma once

// Reports the error code on the rows below the cursor, each line from
// column 1 wherever the cursor stood (the screen is not cleared), and ends
// the program with the code as its exit status.
[[noreturn]] void Error(int code);
