#pragma once

#include <functional>

// A data module that was built with its connection open must not run: it
// tells the user so and ends the program. Both jail modules call it from the
// first row movement of their guarded datasets.
void RefuseDesignTimeConnection(const std::function<void()> &terminateApplication);
