// The program entry: hands control to SDL, which calls main_function with the UTF-8 arguments.
#pragma once

namespace platform {

using MainFunction = int (*)(int argc, char** argv);

// Call from main(). Returns main_function's result, the process exit code.
int run_app(int argc, char** argv, MainFunction main_function);

}  // namespace platform
