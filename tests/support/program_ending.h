// The program end as tests meet it: a guard that marks the end as under way,
// and the report that the end writes to the diagnostics log in a debug run.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/host/runtime_host.h"

// Marks the program end as under way (or not) for as long as it lives, then
// puts the mark back. While the end is under way EndProgram returns, so a
// command that fails falls through with its safe result instead of ending the
// test process with status 0, unnoticed.
class EndUnderWay {
public:
    explicit EndUnderWay(bool underWay = true) : before_(Host().ending) { Host().ending = underWay; }
    EndUnderWay(const EndUnderWay&) = delete;
    EndUnderWay& operator=(const EndUnderWay&) = delete;
    ~EndUnderWay() { Host().ending = before_; }

private:
    bool before_;
};

// Run in a child before the command that ends it: a debug run at this source
// position, so that the end writes its report to the log.
inline void ReportEndAt(int32_t module, int32_t line) {
    Host().settings.debugRun = 1;
    SetSourcePosition(module, line);
}

// The report: "-End On Line", the error's code, the line at which the error
// was set minus one, the current line and the current module.
inline std::string EndReport(int32_t code, int32_t module, int32_t line, int32_t errorLine) {
    return "-End On Line\n" + std::to_string(code) + "\n" + std::to_string(errorLine - 1) + "\n" +
           std::to_string(line) + "\n" + std::to_string(module) + "\n";
}
// The same when the error was set at the current line.
inline std::string EndReport(int32_t code, int32_t module, int32_t line) { return EndReport(code, module, line, line); }
