// A started installer child: pipe, reader thread, line list and job object.
#pragma once

class ChildProcess {
public:
    bool running() const { return false; }
};
