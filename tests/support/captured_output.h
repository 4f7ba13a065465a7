// The program's output caught in strings, for tests that run it in this process.
#pragma once

#include <string>
#include <vector>

#include "core/output.h"

namespace fwtest {

// While it lives, the program's messages are appended to messages and its notes kept apart.
class CapturedOutput : public fw::OutputTarget {
public:
    explicit CapturedOutput(std::u16string& messages) : messages_(messages) {
        fw::SetOutputTarget(this);
    }
    ~CapturedOutput() override { fw::SetOutputTarget(nullptr); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    void Print(const std::u16string& text) override { messages_.append(text); }
    void Note(const std::u16string& text) override { notes_.append(text); }
    const std::u16string& Notes() const { return notes_; }

private:
    std::u16string& messages_;
    std::u16string notes_;
};

// One run of the program in this process, as its command line would start it, with its
// messages appended to messages; its exit status.
int RunProgramCapturing(const std::vector<std::u16string>& arguments, std::u16string& messages);

} // namespace fwtest
