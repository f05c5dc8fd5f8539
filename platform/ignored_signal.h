#pragma once

namespace vh::platform {

// Ignores `signal` for the whole process unless the program set a handler of its own: for
// signals whose default action would end the process without a word.
void IgnoreUnlessHandled(int signal);

}  // namespace vh::platform
